// The field view's per-frame costs: a palette change, and a present of the whole view.
#include <benchmark/benchmark.h>

#include <array>

#include "app/app.h"
#include "engine/field_palette.h"
#include "frame/disp_wnd.h"

namespace {

// Times the palette arithmetic by itself and then a blend change on a real field view inside an
// MDI area. Only the second needs an application object, which is made once with Qt's offscreen
// platform, chosen before construction, so no display is required.
void EnsureApp() {
    // Qt keeps referring to argc and argv for the application's whole life, hence the statics.
    static int argc = 1;
    static char arg0[] = "qv_bench";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new qv::GameApplication(argc, argv);
    }
}

void BM_FieldPaletteComputation(benchmark::State& state) {
    qv::FieldColorState s;
    for (int i = 0; i < 768; ++i) s.base[size_t(i)] = uint8_t(i * 7);
    std::array<qv::platform::PaletteEntry, qv::kFieldColorCount> out;
    int a = 0;
    for (auto _ : state) {
        // The amount wraps after 255, so the inputs differ from one pass to the next.
        s.amount = uint8_t(a++);
        qv::ComputeFieldColors(s, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FieldPaletteComputation)->Unit(benchmark::kMicrosecond);

void BM_PresentWithPaletteChange(benchmark::State& state) {
    EnsureApp();
    QMdiArea area;
    area.resize(800, 600);
    auto* view = new qv::CDispWnd;
    view->CreateChild(&area);
    area.show();
    view->show();
    // Gives a pattern of colours 10 to 217.
    for (int i = 0; i < qv::kFieldBufferWidth * qv::kFieldBufferHeight; ++i)
        qv::gFieldBuffers.color.pixels[i] = uint8_t(10 + i % 208);
    int a = 0;
    for (auto _ : state) {
        view->SetPaletteBlend(0, 0, 0, a++ & 255);  // recomputes and presents
        benchmark::DoNotOptimize(view->Frame().constBits());
    }
}
BENCHMARK(BM_PresentWithPaletteChange)->Unit(benchmark::kMicrosecond);

}  // namespace
