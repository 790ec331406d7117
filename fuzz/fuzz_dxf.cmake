set(fuzz_dxf_DEPS cad_dwgdxf)
