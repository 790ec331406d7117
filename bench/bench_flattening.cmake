set(bench_flattening_DEPS cad_base)
