// Classic conversion (-c) writes, warns and refuses exactly as the converter
// did before tracker-faithful playback: stored TRS files and hosts that sync
// to them depend on those bytes. The table holds, per corpus file, an FNV-1a
// digest of everything one conversion gives (bytes, then warnings, then the
// refusal), taken once from that converter, for the default switches and for
// -p4 -d+.
#include <filesystem>

#include "convhelp.h"
#include "corpus.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;

// Converts each listed corpus file twice in classic mode and compares a 64-bit hash of each
// outcome with a stored one. The table drives the test: a row names a file and holds one hash per
// set of switches, and the test reads that file once, converts its bytes under both sets and hands
// each result to digest. There the output bytes, the warnings and the error text run through one
// chained hash in that order, so the stored values hold only while the order and the hash
// constants stay as they are.
uint64_t digest(const convresult &r) {
    // The standard 64-bit FNV offset basis. A result with no bytes, no warnings and no error text
    // would come out as exactly this value, since nothing would be mixed in.
    uint64_t h = 0xcbf29ce484222325u;
    // h is captured by reference, so each call goes on from where the last one stopped and the
    // parts form one long stream. No length or separator goes in between: the warnings "ab" and
    // "c" give the same digest as "a" and "bc", and adding a separator now would change the stored
    // values. With n of 0 the loop does not run and p is not read, so the data pointer of an empty
    // vector is fine here.
    auto add = [&h](const void *p, size_t n) {
        // The bytes must be unsigned. The warnings and the error are char strings, and where char
        // is signed a byte such as 0xE9 would widen to 0xFFFFFFFFFFFFFFE9 and flip the upper 56
        // bits of h as well, making the digest depend on the platform.
        const uint8_t *b = static_cast<const uint8_t *>(p);
        for (size_t i = 0; i < n; i++) {
            // Exclusive-or first, multiply second: that order is what makes it FNV-1a, and the
            // other way round is FNV-1, with different sums. For the single byte 'a' (0x61) the
            // low byte of the basis goes from 0x25 to 0x44, and the product below is
            // 0xaf63dc4c8601ec8c.
            h ^= b[i];
            // The 64-bit FNV prime. The product is meant to overflow: unsigned arithmetic keeps it
            // modulo 2^64, which is well defined and the same on every host.
            h *= 0x100000001b3u;
        }
    };
    // The converted image goes in first and whole, so a single changed byte anywhere in it shows
    // up as a different digest.
    add(r.trs.data(), r.trs.size());
    // Warnings count in the order they were given and with their exact wording. Rewording one, or
    // swapping two different ones, fails the test even when the converted bytes are the same.
    for (const std::string &w : r.warnings) add(w.data(), w.size());
    // An empty error adds nothing, so the digest of a conversion without error text rests on its
    // bytes and warnings alone. When there is a text, its wording is part of what is pinned.
    add(r.error.data(), r.error.size());
    return h;
}

// One row of the table: a corpus file and the digests expected for it. Rows are filled by
// position, and both digests have the same type, so swapping them compiles without complaint and
// only shows when the test runs.
struct classicsum {
    // Kept relative, with no leading slash: the test joins it to the corpus root with the path
    // operator /, which drops the root when the right-hand side is absolute. It is also the name
    // shown when a check fails.
    const char *file;  // under the corpus
    // plain is for classic mode with the other options at their defaults, p4d for classic mode
    // with panmode 4 and delta off.
    uint64_t plain, p4d;
};

// Only the files listed here are converted; one added to the corpus stays unchecked until it gets
// a row. Equal digests within a row, as for dontyou.xm, mean that the second set of switches made
// no difference to that file's result. Rows may also agree with each other, as the two
// 3xx-no-old-samp files do, because the file name is not part of the digest. Pasting in a value
// from a failing run would only compare the converter with itself, so a row should change only
// when the classic output is meant to change.
const classicsum sums[] = {
    {"songs/libxm/xmprocdemo_mus.xm", 0x5326c0228e0939b9u, 0x19ab617412dba362u},
    {"songs/libxmp/JUHO_-_Ihana_paiva.xm", 0x93f5ebef7825f2ebu, 0xc3d53e1611e374c5u},
    {"songs/libxmp/MRHPx-HBTN_LUCiFER.xm", 0x94afcc3ff6cef55eu, 0xa359a0cc5b7a38dbu},
    {"songs/libxmp/ZALZA_-_Tekilla_groove.xm", 0xc482bf389b0bf41fu, 0x945ad53075cdbfe8u},
    {"songs/libxmp/dontyou.xm", 0x387c03ff400ead97u, 0x387c03ff400ead97u},
    {"songs/libxmp/grass_near_the_house.xm", 0x7cdc04b395e3dedfu, 0x7cdc04b395e3dedfu},
    {"songs/libxmp/rhino_sting.xm", 0x697b89aabe916cecu, 0x16f051c5e225320du},
    {"songs/libxmp/roadblas.xm", 0x0fb936b31a062214u, 0xebf8ad52d8b8d925u},
    {"songs/libxmp/xyce-dans_la_rue.xm", 0x677bd468a3aa891bu, 0xfc8cdacfde94e2d1u},
    {"songs/milkytracker/milky.xm", 0xcb2b8cef82f0f2e6u, 0x8da1fb4c34b503bcu},
    {"songs/milkytracker/slumberjack.xm", 0x46651bfcf890d7d1u, 0xd4d950f34451f1c5u},
    {"songs/milkytracker/sv_ttt.xm", 0x812fe29320ba01ddu, 0xbd387052299c3a44u},
    {"songs/milkytracker/theday.xm", 0x66da6fa6eff293e4u, 0xe255a56e0a1bfb32u},
    {"songs/milkytracker/universalnetwork2_real.xm", 0xb80b2591cccc5c67u, 0x964ae8c5f96736f5u},
    {"songs/raylib/2t2m_spa.xm", 0x735fd55d9d1fe190u, 0xfa0cc4b6dd68cf5du},
    {"songs/raylib/jngl.xm", 0x4957187622986149u, 0x18444aeabf43f91au},
    {"songs/raylib/mini1111.xm", 0x68d708d788a37757u, 0x1b2d850e483a3be0u},
    {"songs/raylib/s_p_y.xm", 0x918780c2cf84d632u, 0x913ab4d169d725d9u},
    {"songs/raylib/spy_versus_spy.xm", 0xb639f4f391c6a125u, 0x7c95db4281f99a7cu},
    {"tests/libxm/arpeggio.xm", 0x919417356a2b6e86u, 0xa0ad08461faaf712u},
    {"tests/libxm/autovibrato-triggers.xm", 0x6c4b302d130d6a4au, 0x1cc43c389b96654fu},
    {"tests/libxm/autovibrato-turnoff.xm", 0x77c34db4296c040fu, 0x8b50f4372aaa7e29u},
    {"tests/libxm/combo-effects.xm", 0x191d7c6c44dc2a40u, 0xd932684203f8ade1u},
    {"tests/libxm/effect-memory.xm", 0x8dcb38662c1f57c7u, 0x4d4ea485dc37f556u},
    {"tests/libxm/finetune.xm", 0xbcfd8341a9e2580au, 0xa4838e7a9644c381u},
    {"tests/libxm/ghosts.xm", 0x6f8ec0b49e4db406u, 0x6c729bb3b7097af9u},
    {"tests/libxm/glissando-control-amiga.xm", 0xcde2c8992dbd975au, 0x37fcf78ee50bb707u},
    {"tests/libxm/glissando-control.xm", 0x60250fdf5bd5f443u, 0xe27c4baadaf506ffu},
    {"tests/libxm/global-volume.xm", 0x320f5748f5bd6872u, 0xd2cd880dcae8df9au},
    {"tests/libxm/instrument-fadeout.xm", 0x81bbe793a78f84b2u, 0x67a6db0421dbffc3u},
    {"tests/libxm/key-off.xm", 0x50d24b25710f86aau, 0x5b30ce09b12fa210u},
    {"tests/libxm/note-delay-sample-change.xm", 0x30e573f24ea94bc8u, 0x4c5b481e25d8a9b2u},
    {"tests/libxm/note-delay.xm", 0xd7b11c604631a9a0u, 0xbe98c86495b0d579u},
    {"tests/libxm/note-limits.xm", 0x69998279cbc53902u, 0x10276579ad9cd192u},
    {"tests/libxm/panning-law.xm", 0x7ba04bd632ac896cu, 0xea5298eae650a0f9u},
    {"tests/libxm/pattern-delay.xm", 0xca1ee50136cf3ce7u, 0x91a4c6990230a2cau},
    {"tests/libxm/pattern-loop-quirk.xm", 0x0f77dd7e56225859u, 0x87799a37af8fa4b8u},
    {"tests/libxm/period-clamp-amiga.xm", 0x589638d47795608cu, 0x4422d1173aaa0e5du},
    {"tests/libxm/period-clamp.xm", 0xa12638fcba87d7cdu, 0xe63cf76cc7acbe38u},
    {"tests/libxm/period-wraparound-amiga.xm", 0x46da307af8b5aa3bu, 0x96f8bbd66209e622u},
    {"tests/libxm/period-wraparound.xm", 0x1b5c31bf97ce38b1u, 0xbe967f4350ccf3d0u},
    {"tests/libxm/pitch-slides-amiga.xm", 0x3b49e7c121838068u, 0x82533644c3e66861u},
    {"tests/libxm/pitch-slides.xm", 0xd79a2013576bd7afu, 0x444aea1ed2ad0412u},
    {"tests/libxm/pos_jump.xm", 0x1ceffe3bef611b36u, 0x95a905eebe0f4bf1u},
    {"tests/libxm/position-jump.xm", 0x8d8c3f77bf6273f9u, 0x7694464fd180a964u},
    {"tests/libxm/ramping.xm", 0xd146f78012bd0d56u, 0x7fadfaf878c4c6fbu},
    {"tests/libxm/retrigger-effect-multi.xm", 0xafee6d23040e5765u, 0x45cc22f60dcba29cu},
    {"tests/libxm/retrigger-effect-sample-change.xm", 0xb8eadaaa3a1b83dfu, 0x121dc44acd1b573du},
    {"tests/libxm/retrigger-effect.xm", 0x3c717d89b69f5d28u, 0x234bea6314277256u},
    {"tests/libxm/sample-offset-beyond-loop.xm", 0xa993d429287b15c5u, 0xc36683f5ec509a1bu},
    {"tests/libxm/sample-offset.xm", 0xf34a80c44a265ee4u, 0xed540d10bfb66d3au},
    {"tests/libxm/sample-ping-pong.xm", 0x647f136a98dec2e8u, 0x512b625e7a909d1cu},
    {"tests/libxm/tone-portamento.xm", 0x6101ad4b29f94dabu, 0x3c14efe89fe9223bu},
    {"tests/libxm/tremolo.xm", 0x125e3bf4a60f6df9u, 0x31ef8e3017decc80u},
    {"tests/libxm/tremor.xm", 0x825daec3a575916cu, 0x0a8d976d8f6afd8du},
    {"tests/libxm/trigger-empty-sample.xm", 0x084572a0e1152040u, 0xd0ee1c077a079019u},
    {"tests/libxm/trigger-types-invalid.xm", 0xe5202e16b3bdca26u, 0xd3bf0a9a9ad2e87du},
    {"tests/libxm/trigger-types.xm", 0xbe5ff100a278c7f3u, 0xd41322c36964d375u},
    {"tests/libxm/vibrato-amiga.xm", 0x50716ef29145b89cu, 0x2b10fd9667412cc5u},
    {"tests/libxm/vibrato-arp-reset.xm", 0xbd3f856b0172a6acu, 0x49c49c2d0c7ed9e8u},
    {"tests/libxm/vibrato.xm", 0xf0c1080593e93d85u, 0x768f7c5a893ec890u},
    {"tests/libxm/volume-envelope.xm", 0xc7e147152e5e6f88u, 0x48403bf597f5999du},
    {"tests/libxm/waveform-control-autovibrato.xm", 0xc193978ba581e4ceu, 0xdff644e4a029b624u},
    {"tests/libxm/waveform-control-combo.xm", 0x05ce57b0d7b23c75u, 0x3108acc9cb987e90u},
    {"tests/libxm/waveform-control-tremolo.xm", 0x08c37218f0bca537u, 0xd584220d0c6b32feu},
    {"tests/libxm/waveform-control-vibrato.xm", 0x4e111e1eee199dfeu, 0x0dba84bb02aa7293u},
    {"tests/libxmp-malformed/load_xm_invalid_comment_length.xm", 0x7eec4bb7af2b30b6u, 0xa0dce271b3138c2fu},
    {"tests/libxmp-malformed/load_xm_invalid_instsize.xm", 0x62015f2b9bae641bu, 0x62015f2b9bae641bu},
    {"tests/libxmp-malformed/load_xm_invalid_pattern_length.xm", 0x4d41c17022b8b06eu, 0x4d41c17022b8b06eu},
    {"tests/libxmp-malformed/load_xm_orders_mismatch.xm", 0x6bb8763dde09963fu, 0x6bb8763dde09963fu},
    {"tests/libxmp-malformed/load_xm_zero_samples.xm", 0x62015f2b9bae641bu, 0x62015f2b9bae641bu},
    {"tests/libxmp-malformed/play_xm_bad_env_sustain.xm", 0xd424a5bf6b3371beu, 0x7f4786e7a902ecdau},
    {"tests/libxmp-malformed/play_xm_bad_instrument.xm", 0x44129055b48c1b53u, 0x44129055b48c1b53u},
    {"tests/libxmp-malformed/play_xm_vol_env_clamp.xm", 0xcfd324a7a664bccdu, 0x3c0f892c5300be24u},
    {"tests/libxmp/bidi_sync.xm", 0xe58f98f5c45be372u, 0x4f3a45660fcc11aau},
    {"tests/libxmp/finefx_ft2.xm", 0x0688978e5220cf5au, 0x9500dc3b65e57a72u},
    {"tests/libxmp/format_xm_pattrunc.xm", 0xcd521754010ac29fu, 0xcd521754010ac29fu},
    {"tests/libxmp/ft2_delay_defaults.xm", 0x2bfc65d75648ee43u, 0x93d93c111d8db1d1u},
    {"tests/libxmp/ft2_delay_envelope_off.xm", 0x164d4ae82cecacd4u, 0x27b5df0ed3b2d95fu},
    {"tests/libxmp/ft2_delay_envelope_on.xm", 0xd1b123fb3f67244du, 0x3bf68f8faeac59e9u},
    {"tests/libxmp/ft2_delay_envelope_sustain.xm", 0xc45c00cb97ac164du, 0x0eb7e4e865336b83u},
    {"tests/libxmp/ft2_delay_note_memory.xm", 0x78e4e7ea2ca446f3u, 0x8cb663c4c72f6809u},
    {"tests/libxmp/ft2_delay_volume_column.xm", 0x9b22e0d4d99867f3u, 0x781482c72383338bu},
    {"tests/libxmp/ft2_double_toneporta.xm", 0x076521341c4d2d74u, 0xe0e6afef9cce0a58u},
    {"tests/libxmp/ft2_envelope_invalid_ins.xm", 0x90257be78560d8cdu, 0xd78897325dc7ba67u},
    {"tests/libxmp/ft2_envelope_reset.xm", 0x72a4d6547dd6d67bu, 0xdda7e3b4705b9c97u},
    {"tests/libxmp/ft2_instrument_fade_update.xm", 0x1428c0528d5c7804u, 0x0e5893f6bb0ce27au},
    {"tests/libxmp/ft2_instrument_memory_default.xm", 0x768a88d2df07a747u, 0xe59f81e6ab10f05bu},
    {"tests/libxmp/ft2_invalid_ins_defaults.xm", 0x79226de0b72bc269u, 0x2d99266d57b3596fu},
    {"tests/libxmp/ft2_invalid_porta_target.xm", 0x029c2014c28c017bu, 0xbaecaaec87dba4bfu},
    {"tests/libxmp/ft2_k00_defaults.xm", 0xfd3cdc7ea0bf1545u, 0x995b5e9939728091u},
    {"tests/libxmp/ft2_k00_is_note_off.xm", 0x3b9370a2320ae296u, 0xad707cf14edc050au},
    {"tests/libxmp/ft2_kxx.xm", 0xb3aa1a0809d6b6a8u, 0xd57fd8df916898f8u},
    {"tests/libxmp/ft2_no_note_ins_envelope.xm", 0x2d7e690c9b2338b7u, 0xe05c1a3803464bfdu},
    {"tests/libxmp/ft2_note_invalid_subins.xm", 0x970c615090d9b771u, 0xf3cfb42759e19551u},
    {"tests/libxmp/ft2_note_no_fadeout_reset.xm", 0xe6db0f9e04649bf1u, 0x4adaf655609701ffu},
    {"tests/libxmp/ft2_note_off_after_invalid_ins.xm", 0x931e437b578f0e0cu, 0xe2444b4608be9dd4u},
    {"tests/libxmp/ft2_note_off_fade.xm", 0x4bc3c535e6716a46u, 0xe80e531f0642623bu},
    {"tests/libxmp/ft2_note_off_sustain.xm", 0x43abbb68103b848eu, 0x8424635774b468b1u},
    {"tests/libxmp/ft2_note_range.xm", 0xdab3a5906e803c55u, 0x0d0a35f43f051831u},
    {"tests/libxmp/ft2_note_range_instrument_fade.xm", 0xc8dc1be322998833u, 0x6d2dc21c6f1ba879u},
    {"tests/libxmp/ft2_offset_memory.xm", 0x191e5918b3dff218u, 0xb571fcdd1dd31736u},
    {"tests/libxmp/ft2_tremor_delay.xm", 0x0129367649264f6au, 0xc7b07fef2e6d32e2u},
    {"tests/libxmp/ft2_tremor_reset.xm", 0xe98c272714e27cb0u, 0xb66483be7360d734u},
    {"tests/libxmp/ft2_volume_fadeout.xm", 0xf9ed03a53ba95558u, 0x05fac360176e10d4u},
    {"tests/libxmp/lxx_after_loop.xm", 0x64a0f8787c4399b8u, 0x31655fbad2d4d46eu},
    {"tests/libxmp/mpt_xm_double_toneporta.xm", 0xaec7737cfe5ccb6fu, 0x3fc72e41b97ce73bu},
    {"tests/libxmp/mt2_xm_double_toneporta.xm", 0xf1f74153543aaa00u, 0x5797260c6027aa58u},
    {"tests/libxmp/pattern_jump_ft2_break.xm", 0x8fdec8887fcc8578u, 0x55c636f72b066098u},
    {"tests/libxmp/pattern_jump_mpt_break.xm", 0x7a866eae9102deb5u, 0x53cc66073993ec25u},
    {"tests/libxmp/pattern_jump_skale_break.xm", 0x5ca97d0c9feece3au, 0x1d14dafbff3a0896u},
    {"tests/libxmp/pattern_loop_mpt.xm", 0x5099c9f2b9e14063u, 0x55793ecfbbba86a7u},
    {"tests/libxmp/pattern_loop_mpt_breakjump.xm", 0x875f5764ff76e1d8u, 0x2918294746807f71u},
    {"tests/libxmp/read_event_ft2.xm", 0xc7ae30d6427cda24u, 0x53e2d49ae84d15a0u},
    {"tests/libxmp/reverse_xm.xm", 0x02745dcd55830ebdu, 0x3f06ccd051a5a860u},
    {"tests/libxmp/rstst_double_toneporta.xm", 0x9c41627db63aeecfu, 0x8e8f3c8b70aeaf1bu},
    {"tests/libxmp/set_position_mid_pattdelay.xm", 0x9fa5b30818cd12dau, 0x488580df75132db3u},
    {"tests/libxmp/stereo.xm", 0xce885da1713f12c8u, 0x4225e9999235c50fu},
    {"tests/libxmp/test.xm", 0x1b06843f45f9bc18u, 0x071b27d4556918f9u},
    {"tests/libxmp/test_root.xm", 0xd7b0356cbd5498fdu, 0x303593ce71fdfea4u},
    {"tests/libxmp/xm_no_cxx_dxx_memory.xm", 0xc9848b46aae401fcu, 0x0d779ea22fa92cb9u},
    {"tests/libxmp/xm_portamento_envelope_reset.xm", 0xdafbc46e40fd5c95u, 0xfc607d3e24493ecfu},
    {"tests/libxmp/xm_portamento_target.xm", 0x7cabaa7c63681fafu, 0xd45e861ce014ad61u},
    {"tests/openmpt-xm/3xx-no-old-samp-noft.xm", 0x90e1f9fb79b39023u, 0x9f553c3e6dc351d2u},
    {"tests/openmpt-xm/3xx-no-old-samp.xm", 0x90e1f9fb79b39023u, 0x9f553c3e6dc351d2u},
    {"tests/openmpt-xm/3xxins.xm", 0xfcec397372c4b7c1u, 0x50e9d269ef936a98u},
    {"tests/openmpt-xm/ArpSlide.xm", 0x9a028283bb05f826u, 0xc0c968e2d6d96d56u},
    {"tests/openmpt-xm/ArpSlide_old.xm", 0x0b762a489b1386ebu, 0x728efb92db76b96du},
    {"tests/openmpt-xm/Arpeggio.xm", 0xf0a7287077963b52u, 0x172e3ebfcde5cfafu},
    {"tests/openmpt-xm/ArpeggioClamp.xm", 0xef38bd0380162456u, 0xff49e1a00e96b96eu},
    {"tests/openmpt-xm/ArpeggioClamp_old.xm", 0x6d1e96753ea1763cu, 0x9155005224bd0c9eu},
    {"tests/openmpt-xm/AutoVibratoSweepKeyOff.xm", 0xa86617e8c36943a9u, 0xac59d4db878b5473u},
    {"tests/openmpt-xm/BidiPrecision.xm", 0x3dd15125410f35aau, 0xd3af463b8c8f4254u},
    {"tests/openmpt-xm/DelayCombination.xm", 0xb94ccb76a96b1940u, 0xf980afe75074e13bu},
    {"tests/openmpt-xm/DelayVolume.xm", 0x3f05d7898dc3a4d6u, 0x96a6ac792155d2efu},
    {"tests/openmpt-xm/E90.xm", 0x1b942b26801a5f4du, 0x077457425f0ae1e8u},
    {"tests/openmpt-xm/EnvLoops.xm", 0xdf6dbd24a206055cu, 0x832a0560090c0e30u},
    {"tests/openmpt-xm/EnvOff.xm", 0xbba6249a6bd3c701u, 0x4bf12780d52be0f0u},
    {"tests/openmpt-xm/FT2PanLaw.xm", 0x75eff36299e2b4ffu, 0xcce2813c89c7b1f6u},
    {"tests/openmpt-xm/FineVol-LinkMem.xm", 0x555c883db28c22b2u, 0x30ef8daf7296f4d3u},
    {"tests/openmpt-xm/Finetune-Precision.xm", 0x12a155fe9b638fb2u, 0xbbc63e9b185408dbu},
    {"tests/openmpt-xm/FreqWraparound.xm", 0xa93af1028980fdbeu, 0xb28733938d58c76cu},
    {"tests/openmpt-xm/Glissando.xm", 0xc87bd18a178d5fd6u, 0x5707c453761af4d8u},
    {"tests/openmpt-xm/GlobalVolume.xm", 0x4620042cc916ca93u, 0x62f2a907c0d859dbu},
    {"tests/openmpt-xm/KeyOff2.xm", 0x43746a4b0b7a038du, 0x48ce84e4abb47dddu},
    {"tests/openmpt-xm/NoteLimit.xm", 0x6e111348de609d32u, 0x2ff0d9242cddccd8u},
    {"tests/openmpt-xm/NoteLimit2.xm", 0x22fab2e1edd4b327u, 0xe2c9f69b6e81fea4u},
    {"tests/openmpt-xm/NoteOff.xm", 0x0922885acacf26a9u, 0x53fc6df8216c84bau},
    {"tests/openmpt-xm/NoteOff2.xm", 0x1b48aaec7c9a2705u, 0x33e71ca21b57e429u},
    {"tests/openmpt-xm/NoteOffFade.xm", 0x47ff942d31f9d7fbu, 0x6e056c061a6d27ccu},
    {"tests/openmpt-xm/NoteOffFadeNoEnv.xm", 0x2d73c3d0a586b664u, 0xafecd7822df52894u},
    {"tests/openmpt-xm/NoteOffInstrChange.xm", 0x39716ba184ece134u, 0x3e127265fe3aba37u},
    {"tests/openmpt-xm/NoteOffVolume.xm", 0x2418c90b36f7c3f1u, 0x921318566240313cu},
    {"tests/openmpt-xm/Off-Porta.xm", 0xb018b4c97fd9956du, 0xcae27535334ef676u},
    {"tests/openmpt-xm/OffDelay.xm", 0x0f9bd95bf1cc6cc4u, 0x281e4bd1691c70d2u},
    {"tests/openmpt-xm/OffsetRange.xm", 0xeb05362a55d9531bu, 0x9fa874f001f0bedfu},
    {"tests/openmpt-xm/PanMemory.xm", 0x353c6a6b81381783u, 0x959d786d1c72257au},
    {"tests/openmpt-xm/PanMemory2.xm", 0xd055749a4adc9c12u, 0x8980973a35fa9f59u},
    {"tests/openmpt-xm/PanOff.xm", 0x6e3ab28ee9716cb6u, 0x2fb9f9b1507293dbu},
    {"tests/openmpt-xm/PanSlideMem.xm", 0xc343310fa458087du, 0x47d025cd9b1fa48eu},
    {"tests/openmpt-xm/PanSlideZero.xm", 0x83c5b16e92fb091eu, 0x2f62da76dad57248u},
    {"tests/openmpt-xm/PanSustainRelease.xm", 0x604b90a835089185u, 0xca4e92a7616c8478u},
    {"tests/openmpt-xm/PatLoop-Break.xm", 0x80397d1beafc8558u, 0xec3fa75c918c1c3au},
    {"tests/openmpt-xm/PatLoop-Infinite.xm", 0x2d8b4c3bdf74ef18u, 0xee891761676c74dau},
    {"tests/openmpt-xm/PatLoop-Jumps.xm", 0x39d2790f395939dcu, 0x3ecf2b9d858f9104u},
    {"tests/openmpt-xm/PatLoop-Nested.xm", 0x8be90bf6e9b489a2u, 0x021c17b1073f31b6u},
    {"tests/openmpt-xm/PatLoop-Overflow.xm", 0x2a7535f7b8e0ac88u, 0x334b2a4bed4560b2u},
    {"tests/openmpt-xm/PatLoop-Various.xm", 0x0481e960ab6dacceu, 0xe48725140359a902u},
    {"tests/openmpt-xm/PatLoop-Weird.xm", 0x50d274cbcd2960bbu, 0x88f5e89163f30918u},
    {"tests/openmpt-xm/PatternDelay-NoteDelay.xm", 0xacf080fe38b315f2u, 0x2e79a1138b79c0e0u},
    {"tests/openmpt-xm/PatternDelays.xm", 0x9e27d1e3252a1c87u, 0x09e412cbee3f85e9u},
    {"tests/openmpt-xm/PatternDelaysRetrig.xm", 0xa0312cec115c7f83u, 0xcb0cbae936f5463eu},
    {"tests/openmpt-xm/Pickup.xm", 0x7e74e31f3b8c5261u, 0xd97f8e46576c263fu},
    {"tests/openmpt-xm/Porta-LinkMem.xm", 0xd649286054f047a6u, 0xeaa6247227db89cbu},
    {"tests/openmpt-xm/Porta-LinkMem_old.xm", 0x9930cdf0c8d8ce17u, 0x878f8787091a559du},
    {"tests/openmpt-xm/Porta-Pickup.xm", 0x6d83efdcd5fcdc6cu, 0x9dbd393023a1c9d8u},
    {"tests/openmpt-xm/PortaDelay.xm", 0x55ebb287c298ef20u, 0x3051bd7d24e7ceadu},
    {"tests/openmpt-xm/PortaJustStoppedNote.xm", 0xb4df9afef9e8d46eu, 0x0d962cc469fc1f11u},
    {"tests/openmpt-xm/PortaResetDirection.xm", 0x0d53c0520ddfbaacu, 0x305366fd8b5d4451u},
    {"tests/openmpt-xm/RetrigFade.xm", 0xf75a4aab580593d3u, 0x39f6397a4f749f60u},
    {"tests/openmpt-xm/RetrigTick0.xm", 0x772aabe806ad0b4du, 0xedb93985c1842d3du},
    {"tests/openmpt-xm/SampleChange.xm", 0x44a010d3e96f84d9u, 0xe984689ae16ad241u},
    {"tests/openmpt-xm/SamplePortaInInstrument.xm", 0x0010b5a7055d856eu, 0xc5688c2a101b4ca8u},
    {"tests/openmpt-xm/SetEnvPos.xm", 0xeb7e7a96f6769ebau, 0x2bc432faaa94a219u},
    {"tests/openmpt-xm/TonePortamentoMemory.xm", 0xfb5655671436a10cu, 0x96a81472007dc42cu},
    {"tests/openmpt-xm/TremoloVibrato.xm", 0xb4b3ce4e640f581cu, 0x5702bb3cd6431ffau},
    {"tests/openmpt-xm/TremoloWaveforms.xm", 0xc7efbf7cc9678407u, 0x827aeb27c42f8b6fu},
    {"tests/openmpt-xm/Tremor.xm", 0x76d394a81d61dc9au, 0x951348d52b00c912u},
    {"tests/openmpt-xm/TremorInstr.xm", 0xb779b21eeff96481u, 0x309847ed7864961cu},
    {"tests/openmpt-xm/TremorRecover.xm", 0x770a4cf7af8cfad8u, 0xf0337c7179cc61d4u},
    {"tests/openmpt-xm/VibratoCombinations.xm", 0x2c8c3c78b5fdf71au, 0x2da58edfb50a2893u},
    {"tests/openmpt-xm/VibratoDouble.xm", 0x6a89a805ee88fdddu, 0x293b97ffd8bb53c0u},
    {"tests/openmpt-xm/VibratoWaveforms.xm", 0x8e2251d352546553u, 0xad244041c15eacdeu},
    {"tests/openmpt-xm/VolColDelay.xm", 0xf97d58d2c4e4faabu, 0x23902ba1d56704e6u},
    {"tests/openmpt-xm/delay1.xm", 0x20a26a00411cbcf1u, 0x3883ffb06c116339u},
    {"tests/openmpt-xm/delay2.xm", 0x889948a1b951ae35u, 0x94f8fb608d56c6a0u},
    {"tests/openmpt-xm/delay3.xm", 0x5ec6f8675110d547u, 0x1dcf5775acbd4420u},
    {"tests/openmpt-xm/delaycut.xm", 0x19d1bbcf22e84586u, 0x36aaaeeb00dd80c2u},
    {"tests/openmpt-xm/envretrig.xm", 0x34c8f52d81065293u, 0x69835e701c24da2eu},
    {"tests/openmpt-xm/finetune.xm", 0x50580f474ef05e0cu, 0x7c3ec741455aa1aau},
    {"tests/openmpt-xm/key_off.xm", 0x4bc9c7534d9b716du, 0x638eec452e5d64dfu},
    {"tests/openmpt-xm/keyoff+instr.xm", 0x15651cde4222466au, 0x6fee945a0d541d91u},
    {"tests/openmpt-xm/lowest.xm", 0x5514935aad854260u, 0x47e2c6a4e4c617a6u},
    {"tests/openmpt-xm/pathead.xm", 0xde3656a54e83ef48u, 0xa96704c9b91b3506u},
    {"tests/openmpt-xm/porta-delay.xm", 0x3e3700095ef18b78u, 0x818dec9ea5ee61adu},
    {"tests/openmpt-xm/porta-offset.xm", 0x1b8f5844ec331482u, 0x6c2003f6acbd91efu},
    {"tests/openmpt-xm/retrig.xm", 0x5a1e4f4d95b67df2u, 0x122cb19754e51b36u},
};

// Walks the table in order. A digest that differs is recorded and the walk goes on, so one run
// shows every row that a converter change has touched, while a listed file that yields no bytes
// stops the test at once.
TEST(Classic, EveryCorpusFileConvertsAsBefore) {
    const fs::path root = TRS_CORPUS;
    // Asked before the loop, because in there a file that yields no bytes is a hard failure: a
    // host without the corpus has to be dealt with here. is_directory gives false for a path that
    // does not exist rather than throwing.
    TRS_NEED_CORPUS(fs::is_directory(root));
    // Whatever is not set below keeps the default of convoptions. The plain digests therefore
    // depend on those defaults too: changing one that matters in classic mode moves them, although
    // nothing in this test has changed.
    convoptions plain, p4d;
    // Both sets need it, since every digest in the table stands for a classic conversion.
    plain.classic = p4d.classic = true;
    // These two fields are the whole difference between the sets. If only the p4d check of a row
    // fails, the change lies in what panmode 4 or delta off brings about, alone or together; if
    // both checks fail, look first at the code that the two conversions share.
    p4d.panmode = 4;
    p4d.delta = false;
    for (const classicsum &s : sums) {
        // Puts the file name into any failure below, for this pass of the loop only. Without it a
        // mismatch would show two numbers and no hint of which row they belong to.
        SCOPED_TRACE(s.file);
        // Read once per row; the same bytes then serve both conversions, so the two digests differ
        // only through the options.
        std::vector<uint8_t> xm = trstest::readfile((root / s.file).string());
        // Fatal on purpose: going on would hash the conversion of an empty input and report a
        // digest mismatch, which would look like a converter change when the input is what is
        // lacking.
        ASSERT_FALSE(xm.empty());
        // Not fatal, so the second set is still tried when this one differs. A failure prints both
        // values in decimal, while the table is written in hexadecimal: convert before searching
        // for one in the other.
        EXPECT_EQ(digest(convtest::convertbytes(xm, plain)), s.plain);
        // Checked apart from the plain digest because it can fail alone: a change confined to the
        // panmode or delta handling may leave the default conversion as it was.
        EXPECT_EQ(digest(convtest::convertbytes(xm, p4d)), s.p4d);
    }
}

}  // namespace
