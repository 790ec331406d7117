set(fuzz_bmp_DEPS platform_graphics)
