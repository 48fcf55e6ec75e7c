// A library with the VST 2 entry point that makes no instance, as a plug-in does when it
// refuses the host.
extern "C" __attribute__((visibility("default"))) void* VSTPluginMain(void*) {
    return nullptr;
}
