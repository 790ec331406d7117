set(fuzz_acds_DEPS cad_dwgdxf)
