set(bench_cgm_DEPS cad_cgm)
