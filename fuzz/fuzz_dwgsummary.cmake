set(fuzz_dwgsummary_DEPS tavrel)
