set(fuzz_dwg_DEPS cad_dwgdxf)
