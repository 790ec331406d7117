set(bench_emf_DEPS platform_graphics)
