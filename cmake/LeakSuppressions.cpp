// Linked into every program of a sanitized build.

#if defined(__SANITIZE_ADDRESS__)
#define TOVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVO_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef TOVO_ADDRESS_SANITIZER
// Fontconfig loses a few bytes while it parses its configuration files on
// first use, and libvorbisfile loses its list of stream serial numbers when a
// chained Ogg file breaks off inside a header; both are the library's, not
// ours, so the leak checker skips them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libvorbisfile.so\n";
}
#endif
