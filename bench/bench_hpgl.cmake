set(bench_hpgl_DEPS cad_pictures)
