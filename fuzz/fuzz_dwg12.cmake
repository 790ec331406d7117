set(fuzz_dwg12_DEPS cad_dwgdxf)
