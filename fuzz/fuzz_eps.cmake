set(fuzz_eps_DEPS platform_graphics)
