set(fuzz_xml_DEPS cad_base)
