set(bench_fill_DEPS cad_pictures)
