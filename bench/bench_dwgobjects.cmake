set(bench_dwgobjects_DEPS cad_dwgdxf)
