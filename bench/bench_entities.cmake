set(bench_entities_DEPS cad_model)
