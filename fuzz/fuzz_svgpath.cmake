set(fuzz_svgpath_DEPS cad_svg)
