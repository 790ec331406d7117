set(bench_drawpass_DEPS cad_render)
