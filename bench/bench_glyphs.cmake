set(bench_glyphs_DEPS cad_base)
