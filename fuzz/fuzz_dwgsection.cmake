set(fuzz_dwgsection_DEPS cad_dwgdxf)
