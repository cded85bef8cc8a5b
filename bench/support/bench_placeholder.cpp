// Keeps the support library non-empty until the data generator lands.
namespace sorvo_bench {
int support_library_anchor = 0;
}
