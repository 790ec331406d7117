set(bench_dxfread_DEPS cad_dwgdxf)
