set(bench_dwgload_DEPS cad_dwgdxf cad_export)
