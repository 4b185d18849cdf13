#include "cli/output_block.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace ql::cli {

OutputBlock::OutputBlock() : m_bytes(static_cast<char*>(std::aligned_alloc(kBytes, kBytes))) {
    if (!m_bytes)
        throw std::bad_alloc();
    // Only advice: where huge pages are off the block works the same with small ones.
    ::madvise(m_bytes.get(), kBytes, MADV_HUGEPAGE);
}

void OutputBlock::Free::operator()(char* bytes) const {
    std::free(bytes);
}

} // namespace ql::cli
