set(fuzz_svg_DEPS cad_svg)
