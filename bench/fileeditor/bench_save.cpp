// Saving a 100,000-line file through RuvaEditor::save (document text, encoding with the
// trailing white-space check, atomic write with fsync, the external change test) against QSaveFile
// writing the same bytes (open, write, commit with fsync).

#include "core/editor/fileio.h"
#include "core/editor/ruvaeditor.h"
#include "corpus.h"

#include <QApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iostream>

namespace
{

// main sets these before the benchmarks run. tempDir points at a QTemporaryDir that lives in main.
QTemporaryDir *tempDir = nullptr;
ruva::RuvaEditor *editor = nullptr;
QByteArray savedBytes;

// Each iteration marks the document modified, then saves the same text to the corpus file.
void BM_RuvaEditorSave(benchmark::State &state)
{
    for (auto _ : state) {
        editor->document()->setModified(true);
        editor->save();
    }
    // The throughput is based on the bytes on disk after main's first save.
    state.SetBytesProcessed(int64_t(state.iterations()) * savedBytes.size());
}

// This baseline writes the same bytes as the editor's save, to a separate file.
void BM_QSaveFile(benchmark::State &state)
{
    const QString path = tempDir->filePath(QStringLiteral("baseline.py"));
    for (auto _ : state) {
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(savedBytes);
        file.commit();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * savedBytes.size());
}

// Stripping is switched off only for this loop and switched on again afterwards, so later
// benchmarks run with it on.
void BM_PartSaveWithoutStripping(benchmark::State &state)
{
    editor->setRemoveTrailingWS(false);
    for (auto _ : state) {
        editor->document()->setModified(true);
        editor->save();
    }
    editor->setRemoveTrailingWS(true);
}

// The parts of a save, to see where the time goes: the text out of the document, and its
// bytes by the one-pass form and by the general one.
void BM_PartRawText(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(editor->document()->toRawText());
}

void BM_PartEncodeRaw(benchmark::State &state)
{
    // The text is taken once outside the loop, so only the encoding is timed.
    const QString raw = editor->document()->toRawText();
    for (auto _ : state) {
        ruva::EncodedText out;
        bool trailing = true;
        benchmark::DoNotOptimize(ruva::encodeRawDocumentUtf8(raw, "\n", false, &out, &trailing));
    }
}

void BM_PartDocumentText(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ruva::encodeDocumentText(editor->toPlainText(), "\n", false));
}

// This writes the saved bytes again and again to one path, with no document work.
void BM_PartWriteFileAtomic(benchmark::State &state)
{
    const QString path = tempDir->filePath(QStringLiteral("atomic.py"));
    for (auto _ : state)
        ruva::writeFileAtomic(path, savedBytes);
}

} // namespace

// Benchmarks run in the order they are registered: the parts first, then the two full saves with
// at least 2 s each.
BENCHMARK(BM_PartSaveWithoutStripping)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartRawText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartEncodeRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartDocumentText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartWriteFileAtomic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RuvaEditorSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QSaveFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    tempDir = &dir;
    const QString text = bench::pythonCorpus(100000);
    const QString path = dir.filePath(QStringLiteral("corpus.py"));
    ruva::writeFileAtomic(path, text.toUtf8());
    // The editor opens the corpus file written just above.
    editor = ruva::createEditor(nullptr, path);
    // The first save passes the text through the editor's encoding. savedBytes are therefore the
    // bytes the later saves produce, and the QSaveFile baseline writes the same ones.
    editor->save();
    savedBytes = *editor->binaryDataFromFile();
    std::cout << "lines: " << editor->document()->blockCount() << ", bytes: " << savedBytes.size()
              << std::endl;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete editor;
    return 0;
}
