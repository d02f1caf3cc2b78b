#include "toolkit/system/KtStreamBlock.h"

KtStreamBlock::KtStreamBlock(std::filebuf* buffer) : m_bytes(new char[KtStreamBlockSize]) {
    buffer->pubsetbuf(m_bytes.get(), static_cast<std::streamsize>(KtStreamBlockSize));
}
