set(bench_hatch_DEPS cad_model)
