# The Windows CLAP plug-in: PektChorus.clap, a DLL exporting only clap_entry, with the compiler's
# runtime linked in.
add_library(PektChorusClap MODULE ${pekt_clap_sources})
target_link_libraries(PektChorusClap PRIVATE pekt_clap_parts pekt_format_adapter)
pekt_windows_format_module(PektChorusClap .clap)
