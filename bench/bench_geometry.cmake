set(bench_geometry_DEPS cad_model)
