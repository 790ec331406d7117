set(bench_render_DEPS cad_pictures)
