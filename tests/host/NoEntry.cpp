// A library that loads but has no plug-in entry point.
extern "C" __attribute__((visibility("default"))) int morvaNotAnEntry()
{
    return 1;
}
