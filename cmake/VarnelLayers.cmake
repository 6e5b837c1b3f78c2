# The program's libraries in layers, lowest first. A library may link (and
# include headers of) libraries of lower layers only; libraries of one layer
# do not see each other. A link that goes sideways or up is refused when
# CMake configures, so a loop cannot form; the test `library_layers` checks
# every #include of src/ against the same rule. A new library gets its place
# here before it is built. docs/architecture.md draws this list.
set(VARNEL_LAYERS
  "varnel_core"                              # results, hashes, maths, files, bytes, threads
  "varnel_race_modes varnel_render_settings varnel_sim_events varnel_sim_sound varnel_measure varnel_menu"
                                             # records the command line reads, owned higher up; a
                                             # tick's events and sound commands; a car's box measures;
                                             # the menus' records the career and the race share
  "varnel_career"                            # the career record, its save image and rules, the career file
  "varnel_menu_kit"                          # the menus' kit: the call trace that frame building hashes,
                                             # the work image, the menu result and the kit's primitives
  "varnel_config"                            # the settings file and the command line
  "varnel_disc varnel_gs"                    # file systems and disc images; graphics-memory emulation
  "varnel_game"                              # the game's executable, archive and packings
  "varnel_pictures"                          # pictures read out of the game's files through the emulation
  "varnel_model"                             # part sets, cars and characters
  "varnel_course"                            # course data and the course view
  "varnel_hud"                               # HUD, screen and cinematic data (the city reads courses)
  "varnel_menu_data"                         # the menus' data (the pictures' search reads the HUD's tables)
  "varnel_menu_tables varnel_character"      # the menus' tables and strings out of the executable and their
                                             # text bank (src/host/menu_tables); the character's maths: bone
                                             # matrices and animation cursors, skinning on the processor,
                                             # shot camera and figure poses, the figure animation
                                             # (src/ui/character), for the menus' art and the cinematic
  "varnel_assets varnel_cinematic_run"       # every data reader, for the layers above; the cinematic's
                                             # data out of the game, its script check, cards and effects (src/ui/cinematic_run)
  "varnel_sim_sound_driver"                  # the ported sound driver
  "varnel_sim"                               # the race simulation
  "varnel_replay"                            # replay and recorded-flow files
  "varnel_audio"                             # sound driver, mixer and sound data
  "varnel_load"                              # race loading: the race's data from the disc and the executable
  "varnel_rhi varnel_message_box varnel_menu_sound"
                                             # the render interface and its shared logic; message boxes;
                                             # the menus' sound
  "varnel_rhi_cpu varnel_rhi_d3d12_translate varnel_rhi_upscale"
                                             # the CPU reference device; our records in Direct3D 12's terms;
                                             # the temporal upscalers' state machines over seams
  "varnel_rhi_d3d12"                         # the Direct3D 12 back end and its upscaler glue (Windows)
  "varnel_rhi_factory"                       # the device and swap chain of the build's back end
  "varnel_render_scene"                      # scene building: the race's data becomes the renderer's scene
  "varnel_render_rtdata varnel_render_compress"
                                             # ray-tracing data and the lighting bake; texture compression
  "varnel_render_frame varnel_render_present"
                                             # frame building: command streams and the HUD's draw list;
                                             # presenters and pacing (the main loop's pacer, below it)
  "varnel_race"                              # race preparation, session, stage and the headless ticks
  "varnel_render_targets varnel_render_raytrace"
                                             # render targets and picture upload; the ray-traced world
                                             # and passes the executor owns
  "varnel_render_post varnel_render_hud_pass"
                                             # the passes after the scene the frame recorder calls
  "varnel_render_execute"                    # execution: staged scene, pipelines, the scene pass, frame recorder
  "varnel_render_screen_pass"                # the screen pass, its frame ring and the 2D screens' draw lists
  "varnel_render_menu_trail varnel_render_logo_pass"
                                             # the 2D screens' passes on the frame ring
  "varnel_menu_layer"                        # the menu layer and the menus' art set (src/render/menu)
  "varnel_render_menus"                      # the menus' recorder and dissolve
  "varnel_shaders"                           # the CPU device's kernels by name, the shaders the passes name
  "varnel_menu_screens"                      # the ported menus over the kit (varnel_menu_kit): their
                                             # registry and dispatcher, the handlers and second-level
                                             # routines, the music room (src/ui/menu: screens/, music_room/)
  "varnel_flow"                              # flow screens
  "varnel_ui"                                # the cinematic's and the title's services
  "varnel_host"                              # race stages and sessions, disc set-up, host services
  "varnel_menu_scene varnel_cinematic"       # the menus' 3D scene beneath the menu layer (src/host/menu_scene);
                                             # the cinematic's scene, stage and pictures, the run of its
                                             # plan (src/ui/cinematic)
  "varnel_runs varnel_window varnel_host_windows varnel_screen_pictures"
                                             # runs nobody plays and their sinks; the windowed run; the
                                             # DLSS installer's Windows ties (the Windows build); the
                                             # flow's pictures that are no race picture (over the cinematic's)
  "varnel_live")                             # start-up

# The layer index of a library, or -1 when it has none.
function(varnel_layer_of name out)
  set(index 0)
  foreach(layer IN LISTS VARNEL_LAYERS)
    string(REPLACE " " ";" members "${layer}")
    if(name IN_LIST members)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# Records a library of the program with the folders its sources live in (the
# calling folder and the sub-folders named after the name), for the layering
# checks.
function(varnel_register_library name)
  varnel_layer_of(${name} layer)
  if(layer EQUAL -1)
    message(FATAL_ERROR "${name} has no layer: give it its place in VARNEL_LAYERS (cmake/VarnelLayers.cmake)")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(folders ${folder})
  foreach(sub IN LISTS ARGN)
    list(APPEND folders ${folder}/${sub})
  endforeach()
  set_target_properties(${name} PROPERTIES VARNEL_FOLDER "${folders}")
  set_property(GLOBAL APPEND PROPERTY VARNEL_LIBRARIES ${name})
endfunction()

# The libraries a target links directly, without generator-expression
# wrappers ($<LINK_ONLY:x> is how a static library keeps a private link).
function(varnel_direct_links target out)
  set(found)
  get_target_property(type ${target} TYPE)
  set(properties INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND properties LINK_LIBRARIES)
  endif()
  foreach(property IN LISTS properties)
    get_target_property(links ${target} ${property})
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      list(APPEND found "${link}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Refuses any link between libraries that is not downward in VARNEL_LAYERS
# and any library missing from it, then writes the graph the include check
# reads: each library's folder and every library it reaches through links.
function(varnel_check_layers graph_file)
  get_property(libraries GLOBAL PROPERTY VARNEL_LIBRARIES)
  set(problems)
  foreach(library IN LISTS libraries)
    varnel_layer_of(${library} own)
    if(own EQUAL -1)
      list(APPEND problems "${library} has no layer: give it its place in VARNEL_LAYERS (cmake/VarnelLayers.cmake)")
      continue()
    endif()
    varnel_direct_links(${library} links)
    foreach(link IN LISTS links)
      if(NOT link IN_LIST libraries)
        continue()
      endif()
      varnel_layer_of(${link} theirs)
      if(theirs EQUAL -1)
        continue() # reported as a library without a layer
      endif()
      if(NOT theirs LESS own)
        list(APPEND problems "${library} links ${link}, which is not in a lower layer")
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The libraries break their layering (cmake/VarnelLayers.cmake):\n  ${text}")
  endif()

  # Every library reached through links, layer by layer from the top: a
  # library's links all lie below it, so theirs are known when it is reached.
  set(lines "# Written by CMake from the libraries' links; read by VarnelIncludeCheck.cmake.\n")
  foreach(library IN LISTS libraries)
    set(reach)
    set(queue ${library})
    while(queue)
      list(POP_FRONT queue current)
      varnel_direct_links(${current} links)
      foreach(link IN LISTS links)
        if(link IN_LIST libraries AND NOT link IN_LIST reach)
          list(APPEND reach ${link})
          list(APPEND queue ${link})
        endif()
      endforeach()
    endwhile()
    get_target_property(folder ${library} VARNEL_FOLDER)
    string(APPEND lines "set(folder_${library} \"${folder}\")\nset(reach_${library} \"${reach}\")\n")
  endforeach()
  string(APPEND lines "set(libraries \"${libraries}\")\n")
  file(WRITE ${graph_file} "${lines}")
endfunction()
