set(bench_dxfload_DEPS cad_dwgdxf)
