/*
 * Exercises the integer codecs in both directions, from number to little-endian bytes and back.
 * The functions for one width are tried at the edges of their ranges, while encode and decode take
 * the width from a Codec value. A number that does not fit its field must throw FatalError, so it
 * is never cut down to its low bytes.
 */
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/fatal.h"
#include "game/codecs.h"

namespace {

Bytes bytes_of(const FieldBytes& field) { return Bytes(field.span().begin(), field.span().end()); }

TEST(CodecsTest, EncodesLittleEndianWithinEachRange) {
    EXPECT_EQ(bytes_of(encode_u8(255)), (Bytes{0xFF}));
    EXPECT_EQ(bytes_of(encode_i16(-1)), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(bytes_of(encode_i16(-32768)), (Bytes{0x00, 0x80}));
    EXPECT_EQ(bytes_of(encode_u16(65535)), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(bytes_of(encode_i32(1000)), (Bytes{0xE8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(bytes_of(encode_i32(-2)), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(bytes_of(encode_u8_pair(55, 5)), (Bytes{55, 5}));
}

TEST(CodecsTest, EachCodecEncodesAndDecodesByItsName) {
    // The i16 value -2 and the u16 value 65534 share the bytes FE FF, so the codec alone decides
    // which number comes back.
    const struct {
        Codec codec;
        std::int64_t value;
        Bytes bytes;
    } cases[] = {
        {Codec::u8, 200, {0xC8}},
        {Codec::i16, -2, {0xFE, 0xFF}},
        {Codec::u16, 65534, {0xFE, 0xFF}},
        {Codec::i32, -2147483648LL, {0x00, 0x00, 0x00, 0x80}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bytes_of(encode(c.codec, c.value)), c.bytes) << c.value;
        EXPECT_EQ(decode(c.codec, c.bytes), c.value) << c.value;
    }
}

TEST(CodecsTest, AValueOutsideItsFieldIsFatal) {
    EXPECT_THROW(encode_u8(256), FatalError);
    EXPECT_THROW(encode_u8(-1), FatalError);
    EXPECT_THROW(encode_i16(32768), FatalError);
    EXPECT_THROW(encode_i16(-32769), FatalError);
    EXPECT_THROW(encode_u16(-1), FatalError);
    EXPECT_THROW(encode_u16(65536), FatalError);
    EXPECT_THROW(encode_i32(2147483648LL), FatalError);
    EXPECT_THROW(encode_u8_pair(1, 256), FatalError);
    EXPECT_THROW(encode(Codec::u16, 65536), FatalError);
}

TEST(CodecsTest, Decodes) {
    const Bytes ff{0xFF, 0xFF};
    const Bytes low{0x00, 0x80};
    // Read as unsigned this is 0x800003E8, or 2147484648; the set top bit makes it 2147484648 -
    // 4294967296 = -2147482648.
    const Bytes price{0xE8, 0x03, 0x00, 0x80};
    EXPECT_EQ(decode_i16(ff), -1);
    EXPECT_EQ(decode_u16(ff), 65535);
    EXPECT_EQ(decode_i16(low), -32768);
    EXPECT_EQ(decode_u8(ff), 255);
    EXPECT_EQ(decode_i32(price), -2147482648LL);
}

}  // namespace
