set(bench_xml_DEPS cad_base)
