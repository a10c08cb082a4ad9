// Recorded by scripts/record-reference-digests.sh with the x87 build on the reference unit;
// do not edit. For each reference figure (figure_file/reference_figures.h): the error its
// drawing stops with, and the SHA-256 of its BMP file.
#ifndef GRATINGS_FIGURE_FILE_REFERENCE_DIGESTS_H_
#define GRATINGS_FIGURE_FILE_REFERENCE_DIGESTS_H_

namespace gratings {

struct ReferenceDigest {
  const char* name;
  const char* stop;
  const char* bmp_sha256;
};

inline constexpr ReferenceDigest kReferenceDigests[] = {
    {"defaults", "", "b3f32f973e90248910ed268ac6c4f301e56599b4c6f4c44b70ec1ceec41b5fdc"},
    {"plaid", "", "0021ec038a652f056f3fe4444c1058935c9490cffb4782b5e9b062008ad91b9f"},
    {"horizontal", "", "8a29e1e4a0f705dd146f9bb2fab6ac33aa2c9b30ed46a7ddfe0a189413b55902"},
    {"plaid-r353", "", "7540a0b1f7bc5813d8db418e5c02e1eea3d949ade8a4c2c8576580c374aeaff6"},
    {"column-16-zero", "", "23d79a12cd6740ab03d0042f0a90d1325e0a2765238b94e9ad2fcd7e2e567535"},
    {"column-16-half", "", "8cc98524c43a400b357c772f27717c73f42b4e71f36b1be0388aabb6f9c6f25d"},
    {"column-16-crest", "", "ae27a6c186d16ae4d49d57d2e9375a9f55dc7140ce1a7e8bbcac842dc8dc5cd2"},
    {"column-16-inset", "", "1a9c5b7149f64ab4cbab104e65fb3c0d91255cc5a895e72ecc724637110156df"},
    {"column-32-zero", "", "4b882598aeaea7b1fe4382c89b11bf7defb54a29934c0a5c5bbe14105b5d99b9"},
    {"column-32-half", "", "22bdc2e7f1c0d5531120b4e4d3c451b0a6e64e1abff3ac98a81d2bd2f430e421"},
    {"column-32-crest", "", "b83449e8a7aeba4680f2aa9b1106b2b3413ab3bffabc729991191fd464939e88"},
    {"column-32-inset", "", "c89c897342ed69048afdceb803cb02dce3e307918273a53c5148853973df56a1"},
    {"column-150-zero", "", "1a0cad795035682c7f634cf96d26700bb35afcec1770064bf326c146497713df"},
    {"column-150-half", "", "a8891d882f95599909d7fb109d8d2fb2a36e43246b62cba0487bc98b9a571211"},
    {"column-150-crest", "", "dde0cbbeb760b54ceeede9781a88b197b11f21bccee888113370469302a8cfcc"},
    {"column-150-inset", "", "e580b0a4b7194ba9d548b74fdfd754cabba77a86f11c366e88e556f16ca0c42d"},
    {"column-151-zero", "", "3dfa397d2356f7849f67498f4879f8a591753b6acdb5a0de5b4ecba69627db50"},
    {"column-151-half", "", "b3889f52f9ddb3bed5641305719c0c0265b93da0a6b914f9f3195219bf67c02f"},
    {"column-151-crest", "", "52650cf11d3d5df867a35c38fa64cef252a923199989e1c295fbb3d60b9af214"},
    {"column-151-inset", "", "4206281254b20fd5beb0c7b150fd3de83977ef4b11ae3c9bc5471efb799d9895"},
    {"column-152-zero", "", "2270625a97c9abbbf3982576797d08b52088ccb0055cfb2a52ec848ec24c0462"},
    {"column-152-half", "", "9b8fc174a2bdf0d2dd88c7b2ed3cb9cde33267272530c4e1b92343f0f0607f99"},
    {"column-152-crest", "", "7729d78d26a554e3c6600ad7dd974ffe1042e3bde0befc3ae56d7bf66bbb292f"},
    {"column-152-inset", "", "ff93ce1c7fc146c870ddf8893ec9cddd87aeb0843edaf05f16c5c861559e164d"},
    {"column-153-zero", "", "032648aa9355e9a700e820f6da243d4560629fffbe16cc8004d204fc8d2fca68"},
    {"column-153-half", "", "079ec6cddd4d0601c70ba15df0bac3d934b7b2bcb2595af2e0143177986ce218"},
    {"column-153-crest", "", "1053f587c86e1f8b5cc515fe94364cc838b7490ae50d9cef65bdfbfb20b38763"},
    {"column-153-inset", "", "28946737836b15b8a3716e9b8623181e84ef5e94710e98ad7d58ddfe28c490ce"},
    {"column-154-zero", "", "1f183ebfcf898bacd8bb8494a38d517f4336cd2f55329c9a4ce04f78f0487cd5"},
    {"column-154-half", "", "53b172ffffa2df965bb1628efa8aebb6a5cf39994e4b04f42582bbefdcaf2395"},
    {"column-154-crest", "", "821affd2dd5045dff216acfbcc689e588b234a00c555bd1a010ed562b4ebd0af"},
    {"column-154-inset", "", "08a9885d32df8e12b49de099016391076cb39cd581c20e4e59a3413d64cf4680"},
    {"column-155-zero", "", "56dac95a9c8cc139bc8341fd9089d17b88f4f354f616d7e5ec09207c89e170a2"},
    {"column-155-half", "", "380eba164846d5c17369bd29121375526fd354ce54bf7c5d4c23aa9c48fec629"},
    {"column-155-crest", "", "fd358fe8c8d391fd3a9288b87bfd4e93a783f725beaaea14a4ba53db33c9abbb"},
    {"column-155-inset", "", "9996f150bc0e9a28957fe6d98c3dc74cf12be39be1ccd673f5d7b30ac26b98c9"},
    {"column-156-zero", "", "df7ba10a23f7c1ff3926088032122da5d9e02d2b7fa12992fbf9c0e332873706"},
    {"column-156-half", "", "27c787d42e72eaa4f3a5298d2b21c9208586522e12b1c1702da0feaa7d4eb947"},
    {"column-156-crest", "", "e32961907a883a97eeb9fed7554bcbf80ca84eab807fdaa17ec5d08e0ccba601"},
    {"column-156-inset", "", "d28044921e2424a0425a95d136f25ff0d55dcb7ea630275824141e430644d757"},
    {"column-157-zero", "", "276ba82073f78a53802eb3e3d9270caf4db955a4283a816ef8f9ef5e1d307428"},
    {"column-157-half", "", "ce64adfee7765e318289e448e56c6c0a22eab06b648c0cf83bf4c8043652fb3f"},
    {"column-157-crest", "", "48e9498e71cac007a4d4afd627580b3af54bf4bd9f482f83816c7512366d7812"},
    {"column-157-inset", "", "d468bddf17d8735a622739fe5f0cb7c33613f315ca1f68ad659bdc932260efa0"},
    {"column-262-zero", "", "dc67b4974abc32f73cfafebf0005c85deaf3f27a7a784243885d686b30b07fae"},
    {"column-262-half", "", "7d09ebbd9752d2ce29cbef985063b358c54f603a1bfd0b7d95b034ba564091ee"},
    {"column-262-crest", "", "3ccade5ece7ca5481253f462535a7214f7a135f37e97cb0af17b84c3bc7c54cc"},
    {"column-262-inset", "", "6631e28dfc18be4bf102b71decdf44fd5387f22018c9c505256aea8a4c9e1a61"},
    {"column-296-zero", "", "d60c1802b307ae17ad99e9761ca7f24350c7658792a61f79117587f004cbf9af"},
    {"column-296-half", "", "3e2b7dd50055ce9d6dc2b3f099f5f2d9225df71e63db726e79bff8ffb3fbb788"},
    {"column-296-crest", "", "51e3959e101b1bac7d294dab0827a302ba9a056d99ff1dd382ab9e461f8d3f30"},
    {"column-296-inset", "", "0b76845887e26b87a60d41f0ab6567b74ef9be91c627eff5a43ba789c23a270a"},
    {"column-330-zero", "", "c177f82f1431f43134b5b002f4374f62c372e93dce4e58fdcd7b8e8c0c3faba3"},
    {"column-330-half", "", "21c818f9ce95b765edf0a9349b8fbc0c42689bb6c816b4f391d34d137b46d36f"},
    {"column-330-crest", "", "534d4484cffcc9eff86592928fc464cf6e4e2ed0df843cb918db5399326174f4"},
    {"column-330-inset", "", "b9cb7e7541a0dd57ed7072e63812c64c2445a34b47ec8931c1469dc26ece1807"},
    {"last-bit-vertical", "", "2f53304a64ab0481e0566b48a114fe6b212535eb0440e676a2b6fda8ef3d5260"},
    {"last-bit-plaid", "", "cae54e65effec5f97f99793468eb38909c2ae05491451eb3c1b0e1a1b81db0f9"},
    {"inset-period-0", "EZeroDivide", "23d79a12cd6740ab03d0042f0a90d1325e0a2765238b94e9ad2fcd7e2e567535"},
    {"surround-period-0", "EInvalidOp", "a8dd5d9bb02239ea406dc7f51dd0be48e89d531cebf48952679695b3ddb96537"},
    {"plaid-inset-period-0", "EZeroDivide", "07ebb00a13fa788d534116576e1c8d130aaeff051e2c9efd22a7d4a518f50e82"},
    {"vertical-radius-46341", "EInvalidOp", "6703fbaee4db99e5e810a354bfe9d3d7e563a15de71bacb2687353128e7f632b"},
    {"horizontal-radius-2147483397", "EInvalidOp", "8da5cc515af425a2ab73528dd72f6895fb78ded6d0d9d931322714c6bbb6a1cc"},
    {"plaid-radius-32768", "EInvalidOp", "a8dd5d9bb02239ea406dc7f51dd0be48e89d531cebf48952679695b3ddb96537"},
    {"extremes-vertical", "", "e613714cf6407dc37a7dcb06a96b7e6d821fbe91879ceda5b7684a1ba6007136"},
    {"extremes-plaid", "", "a2ecf8964e119d4668b54cc75572b57f6948c0f16321b60c6e4569891b4c293d"},
    {"extremes-horizontal", "", "a808ffe5b6f4bcc4fd5c346e598d3c0109836c5a1450b6500e7e426e92e6d1e6"},
    {"large-periods", "", "cc415ff50f6d02f0d5eb4118025080b6464dad80e50bc0ce1f1d1da7c76cd7b4"},
};

}  // namespace gratings

#endif  // GRATINGS_FIGURE_FILE_REFERENCE_DIGESTS_H_
