set(fuzz_ini_DEPS platform_core)
