#include "toolkit/system/KtStreamBlock.h"

KtStreamBlock::KtStreamBlock(std::filebuf* buffer) : m_buffer(buffer) { attach(); }

void KtStreamBlock::attach() {
    // A file buffer takes a new buffer only while it is closed.
    if (m_bytes || m_buffer->is_open()) return;
    m_bytes.reset(new char[KtStreamBlockSize]);
    m_buffer->pubsetbuf(m_bytes.get(), static_cast<std::streamsize>(KtStreamBlockSize));
}

void KtStreamBlock::release() {
    if (!m_bytes || m_buffer->is_open()) return;
    // A file buffer forgets a buffer only by taking another; one byte makes
    // it unbuffered.
    m_buffer->pubsetbuf(&m_spare, 1);
    m_bytes.reset();
}
