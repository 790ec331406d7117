set(fuzz_pcx_DEPS platform_graphics)
