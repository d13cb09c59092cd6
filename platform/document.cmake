target_sources(platform PRIVATE
    OpenDocument.cpp
    OpenDocument.h
)
