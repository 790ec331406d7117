set(bench_typedlists_DEPS cad_base)
