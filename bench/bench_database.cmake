set(bench_database_DEPS cad_model)
