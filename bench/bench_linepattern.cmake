set(bench_linepattern_DEPS cad_model)
