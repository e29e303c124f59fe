/*
 * Shows a picture that is either a still image or an animated GIF. LoadPictureData first releases
 * any earlier picture. It then fills m_single for a non-GIF or one-frame GIF, or builds a
 * GifAnimator from the decoded frames, and prepareSurface sizes the widget and marks it ready.
 * StartAnimation must follow a load: it draws the still picture onto the surface, or starts the
 * single-shot timer, whose timeouts ask the animator for each next frame and delay.
 */
#include "PictureEx.h"

#include "GifDecoder.h"
#include "RunningIndicator.h"
#include "platform/SysColor.h"

#include <QPainter>

CPictureEx::CPictureEx(QWidget *parent) : QWidget(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CPictureEx::showNextFrame);
}

CPictureEx::~CPictureEx()
{
    StopAnimation();
}

bool CPictureEx::LoadGifResource()
{
    return LoadPictureData(RunningIndicatorGif());
}

bool CPictureEx::LoadPictureData(const QByteArray &data)
{
    ReleasePicture();
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.constData());
    const auto size = static_cast<std::size_t>(data.size());
    // Data without a GIF header is handed to Qt's image loaders.
    if (!hasGifHeader(bytes, size)) {
        m_single = QImage::fromData(data);
        if (m_single.isNull())
            return false;
        return prepareSurface(m_single.size());
    }
    const GifFile gif = decodeGif(bytes, size);
    // A GIF that decodes to no frames fails the load, and the picture stays released.
    if (gif.frames.empty())
        return false;
    const QSize screen(gif.width, gif.height);
    if (gif.frameCount == 1) {
        // A still GIF: its one frame at its place on a transparent picture of the screen's size.
        m_single = QImage(screen, QImage::Format_ARGB32_Premultiplied);
        m_single.fill(Qt::transparent);
        const AnimationFrame frame = GifAnimator::fromGifFrame(gif.frames.front());
        QPainter(&m_single).drawImage(frame.offset, frame.picture);
        return prepareSurface(screen);
    }
    QList<AnimationFrame> frames;
    for (const GifFrame &frame : gif.frames)
        frames.append(GifAnimator::fromGifFrame(frame));
    if (!prepareSurface(screen))
        return false;
    // prepareSurface has just set m_background, so it must run before the animator is built.
    m_animator = GifAnimator(screen, m_background, std::move(frames));
    m_animated = true;
    return true;
}

bool CPictureEx::prepareSurface(QSize size)
{
    m_pictureSize = size;
    resize(size);
    m_background = sysColor(SysColor::BtnFace);
    m_surface = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // The menu colour shows through wherever the still picture drawn later is transparent.
    m_surface.fill(fromColorRef(sysColor(SysColor::Menu)));
    m_initialised = true;
    return true;
}

bool CPictureEx::StartAnimation()
{
    if (!m_initialised)
        return false;
    // For an animation the timer is started only if idle, using the animator's first delay; the
    // result is false either way.
    if (m_animated) {
        if (!m_timer.isActive())
            m_timer.start(m_animator.start());
        update();
        return false;
    }
    if (m_single.isNull())
        return false;
    QPainter(&m_surface).drawImage(QRect(QPoint(0, 0), m_pictureSize), m_single);
    update();
    return true;
}

void CPictureEx::showNextFrame()
{
    // The single-shot timer is restarted with the delay that step returns, so each frame sets how
    // long the next one waits.
    m_timer.start(m_animator.step());
    update();
}

void CPictureEx::StopAnimation()
{
    m_timer.stop();
}

void CPictureEx::ReleasePicture()
{
    StopAnimation();
    m_single = QImage();
    m_surface = QImage();
    m_animator = GifAnimator();
    m_animated = false;
    m_initialised = false;
}

void CPictureEx::paintEvent(QPaintEvent *)
{
    // Nothing is drawn until a load succeeds.
    if (!m_initialised)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_animated ? m_animator.surface() : m_surface);
}

#include "moc_PictureEx.cpp"
