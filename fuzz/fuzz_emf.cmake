set(fuzz_emf_DEPS platform_graphics)
