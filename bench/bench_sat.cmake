set(bench_sat_DEPS cad_model)
