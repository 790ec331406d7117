set(bench_text_DEPS cad_pictures)
