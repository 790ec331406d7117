set(fuzz_drawingxml_DEPS cad_model)
