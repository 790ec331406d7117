set(bench_svg_DEPS cad_svg)
