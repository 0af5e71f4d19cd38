// The compiler's message list: number, name and built-in English text, in number order.
//
// The numbers are the catalog keys ("ErrorCodes" group) and are reported to the IDE: never
// renumber and never change a text. 0, 33, 80 and 369 have no text. 200, 241 and 248 are
// reported as warnings.
#pragma once

// Holds the messages as one list that is expanded through a macro passed as X, so numbers, names
// and texts can't drift apart. Each %s is filled when a message is reported, so its count and
// order are fixed for the callers: 95 takes a command and two libraries, and 200 consists of its
// argument alone. The entries without text keep the numbers free of gaps, so a table expanded from
// the list can be indexed by number. Every line but the last needs its closing backslash, and a //
// comment between entries would swallow all that follow.
#define TW_COMPILER_MESSAGES(X) \
  X(0, MsgNone, "") \
  X(1, MsgSyntaxError, "Syntax error.") \
  X(2, MsgTooManyOpenParens, "Too many '(' parentheses.") \
  X(3, MsgTooManyCloseParens, "Too many ')' parentheses.") \
  X(4, MsgGarbageAtEndOfLine, "Garbage at the end of the line.") \
  X(5, MsgByteOverflow, "Overflow error: a 'byte' value (.b) must be between -128 and +255.") \
  X(6, MsgCloseParenExpected, "')' expected.") \
  X(7, MsgNumberIntoString, "Can't write a numerical value into a string variable.") \
  X(8, MsgMixStringsAndNumbers, "Can't mix strings with numerical values.") \
  X(9, MsgStringIntoNumber, "Trying to write a string into a numerical variable.") \
  X(10, MsgVariableTypeClash, "Variable '%s' already declared with another type.") \
  X(11, MsgShiftCountRange, "The specified number is incorrect for '<<' or '>>' operators (must be 0-31).") \
  X(12, MsgNotFunctionArrayListMap, "%s() is not a function, array, list, map or macro.") \
  X(13, MsgStringExpressionExpected, "A string expression is expected ('number' not allowed).") \
  X(14, MsgStringExpected, "Bad parameter type: a string is expected.") \
  X(15, MsgArrayExpected, "Bad parameter type: an array is expected.") \
  X(16, MsgListExpected, "Bad parameter type: a list is expected.") \
  X(17, MsgObjectTypeNotDetected, "Strange error: object type not detected.") \
  X(18, MsgEndConditionOperandExpected, "Another 'End Condition' operand is expected here.") \
  X(19, MsgArrayNameStart, "A array name need to start with a character (a-z, _ or *).") \
  X(20, MsgStepConstantExpected, "An integer numeric constant is expected after 'Step'.") \
  X(21, MsgForWithoutTo, "After 'For' must come 'To'.") \
  X(22, MsgIllegalForExpression, "Illegal expression in For/Next. Must be: 'For Var = Expression To'.") \
  X(23, MsgWrongNextVariable, "Wrong variable for this 'Next'.") \
  X(24, MsgArrayNotStructured, "This array doesn't have a structure.") \
  X(25, MsgLiteralStringExpected, "Only a literal string can be put after '%s'.") \
  X(26, MsgSwapTypes, "'Swap' only works with 2 elements of the same native type (not structured).") \
  X(27, MsgForQuad, "'For' doesn't support quad variables.") \
  X(28, MsgPrototypeInResident, "Prototype already declared: %s (in resident file %s).") \
  X(29, MsgNestedTooDeeply, "Too deeply nested %s (over 64 inclusions, may be an 'Include' recursivity ?).") \
  X(30, MsgDefineTypeMissing, "A type or structure must be specified after 'Define'.") \
  X(31, MsgIncludedFileNotFound, "Included file not found: %s.") \
  X(32, MsgUnfinishedCondition, "Unfinished condition.") \
  X(33, MsgUnused33, "") \
  X(34, MsgDefineOperator, "Illegal operator for 'Define'.") \
  X(35, MsgProcedureInProcedure, "Can't define a procedure inside another procedure.") \
  X(36, MsgNumberExpected, "Bad parameter type, number expected instead of string.") \
  X(37, MsgEndProcedureWithoutProcedure, "'EndProcedure' without 'Procedure'.") \
  X(38, MsgExplicitUndeclared, "With 'EnableExplicit', variables have to be declared: %s.") \
  X(39, MsgMacroInResident, "Macro already declared: %s (in resident file %s).") \
  X(40, MsgInsideProcedureOnly, "'%s' can only be used inside a procedure.") \
  X(41, MsgElseWithoutIf, "'Else' without 'If'.") \
  X(42, MsgWendWithoutWhile, "'Wend' without 'While'.") \
  X(43, MsgUntilWithoutRepeat, "'Until' without 'Repeat'.") \
  X(44, MsgEndIfWithoutIf, "'EndIf' without 'If'.") \
  X(45, MsgEndSelectWithoutSelect, "'EndSelect' without 'Select'.") \
  X(46, MsgForeverWithoutRepeat, "'Forever' without 'Repeat'.") \
  X(47, MsgNextWithoutFor, "'Next' without 'For'.") \
  X(48, MsgCallOpenParenMissing, "'(' is missing after the function call.") \
  X(49, MsgIncorrectParameterCount, "%s(): Incorrect number of parameters.") \
  X(50, MsgTooFewParameters, "Too few parameters for %s().") \
  X(51, MsgStructureFieldNotFound, "Structure field not found: %s.") \
  X(52, MsgTooManyParameters, "Too many parameters for %s().") \
  X(53, MsgTooFewArguments, "Too few arguments for the procedure.") \
  X(54, MsgQuotedCharTooLong, "Number in single quotes (') is limited to 1 character.") \
  X(55, MsgTooManyArguments, "Too many arguments for the procedure.") \
  X(56, MsgBadDecimalNumber, "Not a valid Decimal number.") \
  X(57, MsgBadHexadecimalNumber, "Not a valid Hexadecimal number.") \
  X(58, MsgBadBinaryNumber, "Not a valid Binary number.") \
  X(59, MsgNumberTooBig, "Numerical overflow: too big number.") \
  X(60, MsgConstantNotFound, "Constant not found: #%s.") \
  X(61, MsgArrayTypeChanged, "Array type is different than earlier.") \
  X(62, MsgConstantNotConstant, "A constant can't be composed by a variable or a function.") \
  X(63, MsgConstantValueClash, "Constant already declared with a different value: #%s.") \
  X(64, MsgConstantNameStart, "A constant name needs to start with a character (a-z or _).") \
  X(65, MsgEndStructureWithoutStructure, "'EndStructure' without 'Structure'.") \
  X(66, MsgFieldTypeMissing, "A field in a 'Structure' needs an explicit declared type.") \
  X(67, MsgStructureNameStart, "A structure name needs to start with a character (a-z or _).") \
  X(68, MsgInterfaceAlreadyDeclared, "Interface already declared: %s.") \
  X(69, MsgStructureInStructure, "Can't have a 'Structure' in a structure.") \
  X(70, MsgEndlessRecursion, "Can't do it, it would cause endless recursivity.") \
  X(71, MsgStructureNotFound, "Structure not found: %s.") \
  X(72, MsgFixedStringArgument, "Fixed strings can't be used as procedure arguments.") \
  X(73, MsgArrayParameterMismatch, "Array doesn't match with the procedure parameter.") \
  X(74, MsgVariableNotStructured, "The following variable doesn't have a 'Structure': %s.") \
  X(75, MsgListNotStructured, "This list doesn't have a 'Structure'.") \
  X(76, MsgNewListSyntax, "'NewList' syntax is: NewList Name().") \
  X(77, MsgDimSyntax, "'Dim' syntax is: Dim Name(nb).") \
  X(78, MsgMustBeCalled, "must be called in your program.") \
  X(79, MsgNotAnOperator, "'%s' is not a valid operator.") \
  X(80, MsgUnused80, "") \
  X(81, MsgProcedureNameStart, "A procedure name needs to start with a character (a-z or _).") \
  X(82, MsgProcedureOpenParen, "A procedure must begin with a '('.") \
  X(83, MsgProcedureAlreadyDeclared, "Procedure is already declared: %s.") \
  X(84, MsgProcedureCloseParen, "A ')' is expected to close the procedure.") \
  X(85, MsgProcedureArgumentSyntax, "Syntax error in the procedure arguments.") \
  X(86, MsgStructureReturn, "A structure can't be used with ProcedureReturn.") \
  X(87, MsgBadFloatNumber, "Not a valid float number.") \
  X(88, MsgBuiltinLibrariesMissing, "Can't load built-in libraries, please re-install Tarnwick.") \
  X(89, MsgOsLibrariesMissing, "Can't load OS libraries, please re-install Tarnwick.") \
  X(90, MsgListParensExpected, "'()' is expected after a list.") \
  X(91, MsgFileNotFound, "File not found (%s).") \
  X(92, MsgSizeOfOperand, "A declared variable or structure is expected for SizeOf().") \
  X(93, MsgCannotCreateExecutable, "Can't create the 'Quorvel.exe' file (already running?).") \
  X(94, MsgStringExpectedNotNumber, "'%s' expects a string, not a numerical value.") \
  X(95, MsgDuplicatedCommand, "Duplicated library command: %s() (in libraries %s and %s).") \
  X(96, MsgCantLoadLibrary, "Can't load the following library: %s.") \
  X(97, MsgNameIsCommand, "Invalid name: same as a command (from library '%s').") \
  X(98, MsgNameIsArray, "Invalid name: same as an array.") \
  X(99, MsgNameIsList, "Invalid name: same as a list.") \
  X(100, MsgNameIsProcedure, "Invalid name: same as a procedure.") \
  X(101, MsgLabelNotFound, "Label not found (%s).") \
  X(102, MsgWordOverflow, "Overflow error: a 'word' value (.w) must be between -32768 and +65535.") \
  X(103, MsgMapExpected, "Bad parameter type: a map is expected.") \
  X(104, MsgIconFileNotFound, "Icon file not found.") \
  X(105, MsgGosubInProcedure, "'Gosub' and 'Return' are not allowed inside a procedure.") \
  X(106, MsgDivisionByZero, "Division by 0 forbidden.") \
  X(107, MsgDuplicateLabel, "Duplicate label.") \
  X(108, MsgStringNotTerminated, "Literal string not terminated (\" missing).") \
  X(109, MsgCaseWithoutSelect, "'Case' without 'Select'.") \
  X(110, MsgLibraryMissing, "Library missing: %s (needed by '%s' library).") \
  X(111, MsgTooComplexForCpu, "Too complex expression (out of CPU registers). Please split it.") \
  X(112, MsgFloatOperand, "Can't use any of the following operands with float or double: <<, >>, &, |, !, %.") \
  X(113, MsgProcedureInsideBlock, "A procedure can't be declared inside an If, Repeat, While or For.") \
  X(114, MsgNoResidents, "Can't load any residents.") \
  X(115, MsgDataTypeMissing, "A type or structure must be specified after 'Data'.") \
  X(116, MsgDataOutsideDataSection, "'Data' can only be declared in a 'DataSection'.") \
  X(117, MsgCompareStringNumber, "Can't compare strings with numerical values.") \
  X(118, MsgDeclareMismatch, "Declare doesn't match with real Procedure.") \
  X(119, MsgParameterTwice, "Procedure parameter can't be declared twice: %s.") \
  X(120, MsgDefaultWithoutSelect, "'Default' without 'Select'.") \
  X(121, MsgDefaultWithoutCase, "'Default' without 'Case'.") \
  X(122, MsgStructureUnionOutside, "'StructureUnion' must be used inside a structure.") \
  X(123, MsgCannotBeNested, "'%s' can not be nested.") \
  X(124, MsgEndStructureUnionWithoutStart, "'EndStructureUnion' needs to be called after 'StructureUnion'.") \
  X(125, MsgGosubWithoutReturn, "'Gosub' detected without any 'Return'.") \
  X(126, MsgReturnWithoutGosub, "'Return' detected without any 'Gosub'.") \
  X(127, MsgCompilerIfWithoutEndIf, "'CompilerIf' without 'CompilerEndIf'.") \
  X(128, MsgCompilerSelectWithoutEndSelect, "'CompilerSelect' without 'CompilerEndSelect'.") \
  X(129, MsgCompilerIfUnclosed, "'CompilerIf' without 'CompilerEndIf'.") \
  X(130, MsgCompilerEndIfWithoutIf, "'CompilerEndIf' without 'CompilerIf'.") \
  X(131, MsgCompilerEndSelectWithoutSelect, "'CompilerEndSelect' without 'CompilerSelect'.") \
  X(132, MsgCompilerCaseWithoutSelect, "'CompilerCase' without 'CompilerSelect'.") \
  X(133, MsgCompilerElseWithoutIf, "'CompilerElse' without 'CompilerIf'.") \
  X(134, MsgCompilerDefaultWithoutSelect, "'CompilerDefault' without 'CompilerSelect'.") \
  X(135, MsgDirectiveConstantExpected, "Integer constant expression expected for compiler directives.") \
  X(136, MsgNegativeNotAllowed, "Negative values are not allowed.") \
  X(137, MsgAssignToStructure, "Can't assign a value to a structure.") \
  X(138, MsgStructureParameter, "Can't use a structure as parameter.") \
  X(139, MsgListAlreadyDeclared, "List already declared: %s().") \
  X(140, MsgNameIsMap, "Invalid name: same as a map.") \
  X(141, MsgElseIfAfterElse, "'ElseIf' can't be used after 'Else'.") \
  X(142, MsgVariableIsKeyword, "A variable can't be named the same as a keyword: %s.") \
  X(143, MsgArrayIsKeyword, "An array can't be named the same as a keyword: %s.") \
  X(144, MsgListIsKeyword, "A list can't be named the same as a keyword: %s.") \
  X(145, MsgStructureUnionUnclosed, "'EndStructureUnion' should be called before closing the Structure.") \
  X(146, MsgIntegerExpressionExpected, "An integer only expression is expected ('float' and 'string' not allowed).") \
  X(147, MsgNumericExpressionExpected, "A numerical expression is expected ('string' not allowed).") \
  X(148, MsgProcedureNotDefined, "The procedure '%s()' has been declared but not defined.") \
  X(149, MsgUndefinedStructure, "Use of an undefined structure: %s.") \
  X(150, MsgDuplicatedOsFunction, "2 OS functions have the same name: %s_() (libraries: %s and %s).") \
  X(151, MsgSelectExpectsCase, "Only 'Case', 'Default' or 'EndSelect' are expected after 'Select'.") \
  X(152, MsgDefaultNotLast, "'Default' has to be the last case of Select/EndSelect.") \
  X(153, MsgEnumerationConstantsOnly, "Only constants are allowed in an Enumeration.") \
  X(154, MsgEnumerationIntegerOnly, "Only integer constant expressions allowed for an Enumeration.") \
  X(155, MsgInterfaceNameStart, "An Interface name needs to start with a character (a-z or _).") \
  X(156, MsgBinaryNotFloat, "Binary not operand '~' can not be used with float or double.") \
  X(157, MsgEndInterfaceWithoutInterface, "EndInterface without Interface.") \
  X(158, MsgDuplicatedMethod, "Duplicated interface function name: %s.") \
  X(159, MsgNestedEnumeration, "Can't have an 'Enumeration' inside another 'Enumeration'.") \
  X(160, MsgForEachExpectsContainer, "A list or a map is expected after 'ForEach'.") \
  X(161, MsgEndEnumerationWithoutEnumeration, "'EndEnumeration' without 'Enumeration'.") \
  X(162, MsgEndMissing, "'End%s' is missing.") \
  X(163, MsgArrayTypeChange, "'%s' can't change the type of the array.") \
  X(164, MsgBreakLevelTooHigh, "'Break' level is too high (higher than loop number).") \
  X(165, MsgBreakLevelConstant, "Only an integer constant expression is allowed after 'Break'.") \
  X(166, MsgBreakLevelBelowOne, "'Break' level has to be above or equal to 1.") \
  X(167, MsgMethodNotFound, "Interface method not found: %s.") \
  X(168, MsgNextExpectsContainer, "A list or a map is expected after a ForEach 'Next'.") \
  X(169, MsgForEachListMismatch, "The specified list doesn't match with 'ForEach'.") \
  X(170, MsgExtendsExpectsType, "A 'Structure' or 'Interface' is expected after 'Extends'.") \
  X(171, MsgAsciiRange, "ASCII number should be between 0 and 255.") \
  X(172, MsgForExpectsAssignment, "An integer assignment is expected after 'For'.") \
  X(173, MsgCannotCreateResource, "Can't create the resource file.") \
  X(174, MsgNativeTypeName, "A 'Structure', 'Interface' or 'Prototype' can't have a native type name: %s.") \
  X(175, MsgListNameStart, "A list name needs to start with a character (a-z or _).") \
  X(176, MsgArrayDimensionsRange, "The array dimensions value needs to be between 1 and 255 for '%s()'.") \
  X(177, MsgEndKeywordMissing, "The following end condition keyword is missing: %s.") \
  X(178, MsgMapNameStart, "A map name needs to start with a character (a-z or _).") \
  X(179, MsgBracketMissing, "Syntax error: a bracket ']' is missing.") \
  X(180, MsgFieldMissing, "Syntax error: structure field missing.") \
  X(181, MsgParensInString, "Can't use parentheses '()' in a string expression.") \
  X(182, MsgLiteralStringExpression, "Use of a literal string as an expression is not allowed.") \
  X(183, MsgFieldTwice, "This structure field has already been declared.") \
  X(184, MsgVariableIsAsmKeyword, "Can't name a variable as an ASM keyword (Inlined ASM is activated).") \
  X(185, MsgConstantWithType, "A constant can't have a type.") \
  X(186, MsgArrayParametersMissing, "Missing parameters in the array: %s.") \
  X(187, MsgStructuredForCounter, "For/Next only accepts non-structured variables as counters.") \
  X(188, MsgInvalidName, "Invalid name: %s.") \
  X(189, MsgNumberExpectedNotStringFor, "'%s' expects a numerical value, not a string.") \
  X(190, MsgReDimUndeclared, "'ReDim' can't be used on a non-declared array: %s().") \
  X(191, MsgFixedStringBracket, "A closing bracket '}' is expected after a fixed string declaration.") \
  X(192, MsgFixedStringSizeConstant, "A fixed string can only be declared with a numerical constant expression > 0.") \
  X(193, MsgFixedStringSizeChanged, "Fixed string redeclared with a different size.") \
  X(194, MsgMacroAlreadyDeclared, "Macro already declared: %s.") \
  X(195, MsgMacroIsKeyword, "A macro can't have the same name as a keyword: %s.") \
  X(196, MsgEndWithWithoutWith, "'EndWith' without 'With'.") \
  X(197, MsgDefaultValueMissing, "The default value for a parameter is missing.") \
  X(198, MsgStaticLiteralOnly, "Only literal expressions are valid for 'Static' or 'Threaded'.") \
  X(199, MsgMacroIsVariable, "A macro can't have the same name as a variable: %s.") \
  X(200, MsgCompilerDirectiveText, "%s") \
  X(201, MsgIntegerTooSmallForPointer, "Integer type too small to store a pointer.") \
  X(202, MsgAsciiOverflow, "Overflow error: a 'ascii' (.a) value must be between 0 and 255.") \
  X(203, MsgCharacterOverflow, "Overflow error: a 'character' (.c) or 'unicode' (.u) value must be between 0 and 65535.") \
  X(204, MsgMacroRecursion, "Endless recursivity detected in the Macro.") \
  X(205, MsgOptionalParametersLast, "All optional parameters must be grouped at the end.") \
  X(206, MsgForEachMapMismatch, "The specified map doesn't match with 'ForEach'.") \
  X(207, MsgStaticArrayLiteralSize, "'Static', 'Threaded' or 'Structure' array must be declared with literal numbers (not variables).") \
  X(208, MsgLocalVariableTwice, "Local variable '%s' already declared.") \
  X(209, MsgLogicInCase, "Logic operands (And, Or, Xor, Not) can't be used with 'Case'.") \
  X(210, MsgProcedureIsOperand, "A procedure can't have the same name as an operand: %s.") \
  X(211, MsgCommandNotInDll, "The following command can't be used in a DLL: %s.") \
  X(212, MsgListParameterMismatch, "The list doesn't match with the procedure parameter.") \
  X(213, MsgProcedureIsKeyword, "A procedure can't have the same name as a keyword: %s.") \
  X(214, MsgMacroTooFewParameters, "Not enough parameters for the macro: %s().") \
  X(215, MsgColonAfterWith, "The multi-line character ':' can't be used after 'With'.") \
  X(216, MsgVariableScopeClash, "Variable already declared with a different scope: %s.") \
  X(217, MsgArrayAlreadyDeclared, "Array already declared: %s().") \
  X(218, MsgLongOverflow, "Overflow error: a 'long' value (.l) must be between -2147483648 and +4294967295.") \
  X(219, MsgFieldTypeMismatch, "The type of '%s' field doesn't match with its declaration.") \
  X(220, MsgConstantInOtherResident, "Constant already declared in another resident: #%s.") \
  X(221, MsgCodeInDataSection, "Code can not be put in DataSection.") \
  X(222, MsgImportInProcedure, "'Import' can't be declared inside a procedure.") \
  X(223, MsgEndImportWithoutImport, "'EndImport' without 'Import'.") \
  X(224, MsgProcedureDeclaredTwice, "Procedure already declared: %s().") \
  X(225, MsgPrototypeVariableTwice, "Prototype variable already declared: %s().") \
  X(226, MsgPrototypeListMap, "A prototype can't be used with a list or a map.") \
  X(227, MsgPrototypeArray, "A prototype can't be used with an array.") \
  X(228, MsgStaticArrayTwice, "A static array can't be declared twice: %s().") \
  X(229, MsgEmptyMacroParameter, "Can't specify empty parameter for a macro.") \
  X(230, MsgWithInMacro, "'With' can't be used in a Macro.") \
  X(231, MsgArrayGlobalRedeclare, "Can't re-declare this array as 'Global': %s().") \
  X(232, MsgNotDeclared, "%s() is not declared.") \
  X(233, MsgIncludeTooDeep, "'IncludeFile' too deeply nested (over 128 inclusions, probably an endless recursivity).") \
  X(234, MsgImportStringReturn, "'String' return type can't be used in Import/EndImport section.") \
  X(235, MsgMacroParameterTwice, "Macro parameter can't be declared twice: %s.") \
  X(236, MsgAddressOfLiteral, "Can't get the address of a literal numeric value.") \
  X(237, MsgNumberIntoStringConstant, "A numeric value can't be assigned to a string constant.") \
  X(238, MsgShiftCountRangeExpression, "The specified number is incorrect for '<<' or '>>' operators (must be 0-63).") \
  X(239, MsgReadNumberIntoString, "'Read' can't convert automatically a number into a string.") \
  X(240, MsgEndDataSectionWithoutDataSection, "'EndDataSection' without 'DataSection'.") \
  X(241, MsgDeprecatedFunction, "Deprecated function '%s()' used.") \
  X(242, MsgMapParameterMismatch, "Map doesn't match with the procedure parameter.") \
  X(243, MsgProcedureStackNegative, "Internal compiler error: procedure stack is negative !") \
  X(244, MsgMainStackNegative, "Internal compiler error: main stack is negative !") \
  X(245, MsgParensInStringOperation, "Parenthesis '(' are not allowed in string operations.") \
  X(246, MsgOutsideProcedureOnly, "'%s' can only be used outside a procedure.") \
  X(247, MsgTooComplexForFpu, "Too complex expression (out of FPU registers). Please split it.") \
  X(248, MsgListParameterExport, "List, Array and Map parameters can cause issue when exported with ProcedureDLL.") \
  X(249, MsgUnionStringMix, "String and numeric mix is not allowed in StructureUnion.") \
  X(250, MsgComplexMacroInCall, "Complex macro not allowed in a macro call.") \
  X(251, MsgStringIntoNumericType, "Can't assign a string to a numeric type.") \
  X(252, MsgLiteralStringTooLong, "A literal string can't be bigger than 8192 characters.") \
  X(253, MsgNewMapSyntax, "'NewMap' syntax is: NewMap Name([NbSlots]).") \
  X(254, MsgThreadStringReturn, "A parallelized procedure can't return a string.") \
  X(255, MsgStructureMultiDimArray, "Multi-dimension array are not supported inside structure.") \
  X(256, MsgNotDeclaredInMain, "%s() is not declared in the main scope.") \
  X(257, MsgContinueOutsideLoop, "'Continue' can not be used outside a loop.") \
  X(258, MsgListTypeClash, "List already declared with a different type: %s.") \
  X(259, MsgMapTypeClash, "Map already declared with a different type: %s.") \
  X(260, MsgStringOperand, "'%s' operand can not be used with strings.") \
  X(261, MsgComparisonOutsideCondition, "Comparisons (=, <, >, =< and >=) are only supported with keywords like If, While, Until or within Bool().") \
  X(262, MsgUndefineResidentMacro, "UndefineMacro doesn't accept macro declared in residents.") \
  X(263, MsgTypeOfOperand, "A variable or structure is expected for TypeOf().") \
  X(264, MsgNativeTypePointer, "Native types can't be used with pointers.") \
  X(265, MsgAlignConstant, "Integer constant expression expected after 'Align'.") \
  X(266, MsgTooManyContinuationLines, "Too many continuation lines for a single line.") \
  X(267, MsgUnfinishedDoubleQuote, "Unfinished double quote.") \
  X(268, MsgUnfinishedSingleQuote, "Unfinished single quote.") \
  X(269, MsgStructuredCopyMismatch, "Structured copy requiers the same structure for both items.") \
  X(270, MsgLinkerParametersTooLong, "Too many custom linker parameters (over 32000 characters).") \
  X(271, MsgStaticArrayTooBig, "Numeric value too big for static array.") \
  X(272, MsgStructureToString, "A structure can't be automatically converted to string.") \
  X(273, MsgNestedModule, "Modules can not be nested.") \
  X(274, MsgModuleAlreadyDeclared, "Module already declared: %s.") \
  X(275, MsgEndModuleWithoutModule, "'EndModule' without 'Module'.") \
  X(276, MsgEndDeclareModuleWithoutDeclare, "'EndDeclareModule' without 'DeclareModule'.") \
  X(277, MsgModuleNotDeclared, "Module '%s' needs a DeclareModule section before being created.") \
  X(278, MsgModuleNotFound, "Module not found: %s.") \
  X(279, MsgLibraryTooOld, "QuorLibrary '%s' is too old and isn't handled anymore by Quorvel 5.20 or above.") \
  X(280, MsgModuleItemNotPublic, "Module item '%s' is not declared as public.") \
  X(281, MsgModuleProcedureNotFound, "Module item '%s()' not found.") \
  X(282, MsgModuleConstantNotFound, "Module constant '#%s' not found.") \
  X(283, MsgModuleConstantNotPublic, "Module constant '#%s' is not declared as public.") \
  X(284, MsgModuleStructureNotFound, "Module structure '%s' not found.") \
  X(285, MsgModuleProcedureNotPublic, "Module item '%s()' is not declared as public.") \
  X(286, MsgModuleVariableNotFound, "Module variable '%s' not found.") \
  X(287, MsgModuleItemClash, "Module public item '%s()' already declared in global scope.") \
  X(288, MsgMapAlreadyDeclared, "Map already declared: %s().") \
  X(289, MsgEnumerationAttributesChanged, "Enumeration '%s' already declared: initial attributes can't be modified.") \
  X(290, MsgRuntimeUndeclared, "Item must be declared before it can be defined as 'Runtime': %s.") \
  X(291, MsgRuntimeStructured, "Structured variables are not supported by Runtime: %s.") \
  X(292, MsgRuntimeFixedString, "Fixed string variables are not supported by Runtime: %s.") \
  X(293, MsgModuleProcedureNotDefined, "The module procedure '%s()' has been declared but not defined.") \
  X(294, MsgUnionDynamicStructure, "Structure with dynamic items is not allowed in StructureUnion.") \
  X(295, MsgNameTooLong, "Item name can not be longer than 128 characters.") \
  X(296, MsgProcedureInDeclareModule, "A Procedure can't be declared inside 'DeclareModule'. Use 'Declare' instead.") \
  X(297, MsgUnionContainer, "Array, List and Map are not allowed in StructureUnion.") \
  X(298, MsgStructureAlreadyDeclared, "Structure already declared: %s.") \
  X(299, MsgDllProcedureInModule, "ProcedureDLL and ProcedureCDLL can't be used inside a module.") \
  X(300, MsgModuleOnlyDeclared, "Module '%s' has been only declared (Module/EndModule part missing).") \
  X(301, MsgModuleVariableClash, "Module public variable '%s' already declared in global scope.") \
  X(302, MsgModuleStructureClash, "Module public structure or interface '%s' already declared in global scope.") \
  X(303, MsgPseudotypeDefault, "Default value for pseudotype has to be 0.") \
  X(304, MsgModulePrototypeNotPublic, "Module prototype '%s' is not declared as public.") \
  X(305, MsgPrototypeAlreadyDeclared, "Prototype already declared: %s.") \
  X(306, MsgTooManyDigits, "Numerical overflow: too many digits.") \
  X(307, MsgCompressedLibrariesNotSupported, "Compressed libraries are not supported (%s).") \
  X(308, MsgBreakParameter, "'Break' doesn't accept any parameter.") \
  X(309, MsgOptimizerFailed, "Javascript optimizer has failed (Java is required).") \
  X(310, MsgLibraryPathNotRelative, "The JavaScript library path has to be relative to copy the files.") \
  X(311, MsgDependenciesCopyFailed, "JavaScript dependencies copy failed (%s).") \
  X(312, MsgIconFileCopyFailed, "Icon file copy failed (%s).") \
  X(313, MsgStepInBinaryEnumeration, "'Step' is not supported for 'EnumerationBinary'.") \
  X(314, MsgNotStructuredField, "'%s' is not a structured field.") \
  X(315, MsgThreadedMultiDimArray, "Multi-dimensionnal arrays are not supported with 'Threaded' keyword.") \
  X(316, MsgCannotCreateImportLibrary, "Can't create import library file (%s).") \
  X(317, MsgCannotCreateResident, "Can't create resident file (%s).") \
  X(318, MsgStructureExtendsItself, "A structure can't be extended with the same structure.") \
  X(319, MsgInterfaceExtendsItself, "An interface can't be extended with the same interface.") \
  X(320, MsgInvalidEscapeSequence, "Invalid escape sequence in literal string: \\%s") \
  X(321, MsgLibFileError, "Error when creating the 'lib' file: \\%s") \
  X(322, MsgCannotCreateDefFile, "Can't create the '.def' file (%s).") \
  X(323, MsgNoImportDefinition, "No 'Import' definition found. Can't create the import library file.") \
  X(324, MsgSeveralImportDefinitions, "Only one 'Import' definition allowed. Can't create the import library file.") \
  X(325, MsgLabelOutsideDataSection, "Labels are only supported in 'DataSection'.") \
  X(326, MsgNotStructure, "'%s' is not a structure.") \
  X(327, MsgPackageToolFailed, "Android package creation tool can't be launched.") \
  X(328, MsgResourcesDirectoryCopyFailed, "Resources directory copy failed (%s).") \
  X(329, MsgSubsystemMissing, "Can't load the '%s' subsystem.") \
  X(330, MsgCannotCreateApp, "Can't create the app: %s.") \
  X(331, MsgStringAddress, "'@' can't be used to get string address") \
  X(332, MsgCannotDeployApp, "Can't deploy the app: %s.") \
  X(333, MsgCordovaMissing, "Cordova needs to be installed to create iOS and Android app. Please consult the Tarnwick documentation for more information.") \
  X(334, MsgAppSigningFailed, "App signing failed. Please check your AppleTeam ID, and available certificates in XCode.") \
  X(335, MsgAppBuildFailed, "App build failed (use --verbose for more info).") \
  X(336, MsgApkInstallFailed, "APK installation failed ('adb' not found).") \
  X(337, MsgNoDevice, "App deployement failed (no device found).") \
  X(338, MsgApiKeyMissing, "API key not set for Android InAppPurchase.") \
  X(339, MsgCannotCreateSplashscreen, "Can't create the application splashscreen.") \
  X(340, MsgModuleInProcedure, "A module can't be declared in a procedure.") \
  X(341, MsgPackageIdMissing, "A PackageID needs to be specified when creating an app.") \
  X(342, MsgPackageIdFormat, "Incorrect PackageID format. Should be like 'com.yourcompany.appname'.") \
  X(343, MsgIncludeBinaryOutsideData, "IncludeBinary must be in DataSection for C backend.") \
  X(344, MsgPointerIntoFloat, "Can't assign a pointer to a float or double item.") \
  X(345, MsgDeclareDllMismatch, "Declaration doesn't match procedure definition (DLL attribute inconsistency).") \
  X(346, MsgDataStringType, "Literal strings in DataSection only supported for Ascii, Unicode and String types.") \
  X(347, MsgVersionStringMissing, "A version string needs to be specified when creating an Android app (for example: 2.0.1).") \
  X(348, MsgVersionCodeMissing, "A version code needs to be specified when creating an Android App Bundle (for example: 10).") \
  X(349, MsgTeamIdMissing, "An AppleTeamID certificate needs to be specified when creating an iOS app.") \
  X(350, MsgJdkMissing, "A JDK has to be specified when creating an Android package.") \
  X(351, MsgDynamicAddressConstant, "Can't use dynamic address in a constant.") \
  X(352, MsgVariableIsParameter, "Variable '%s' already declared as parameter.") \
  X(353, MsgMacroTooBig, "Macro too big.") \
  X(354, MsgTooManyIncludedFiles, "Too many included files (8192 maximum).") \
  X(355, MsgAsmNotSupported, "EnableASM and DisableASM are not supported with C backend.") \
  X(356, MsgChrRange, "Invalid value for Chr(), should be between 0 and $D7FF or between $E000 and $FFFF.") \
  X(357, MsgMissingOpenParenAfterArray, "Missing '(' after array '%s'.") \
  X(358, MsgMissingOpenParenAfterList, "Missing '(' after list '%s'.") \
  X(359, MsgMissingOpenParenAfterMap, "Missing '(' after map '%s'.") \
  X(360, MsgPackageFileCopyFailed, "Package file copy failed (%s).") \
  X(361, MsgHomeNotSet, "The 'TARNWICK_HOME' env variable needs to be set to the install directory before using Tarnwick.") \
  X(362, MsgLibraryOptionalParameters, "Optional parameters are not supported in exported QuorLibrary function.") \
  X(363, MsgLibraryCreationBackend, "QuorLibrary creation is only supported by the C backend compiler.") \
  X(364, MsgLibraryOptionalFunction, "QuorLibrary optional function '%s' must have more parameter than the previous function.") \
  X(365, MsgUnfinishedSplitLine, "Unfinished splitted line.") \
  X(366, MsgJava17Needed, "Java 17 is needed to create Android package on MacOS. It can be found here: https://www.oracle.com/java/technologies/downloads/#java17 (get the DMG installer).") \
  X(367, MsgEndHeaderSectionWithoutHeader, "'EndHeaderSection' without 'HeaderSection'.") \
  X(368, MsgMissingOpenParenAfterMacro, "Missing '(' after macro '%s'.") \
  X(369, MsgUnused369, "")

namespace tw::compiler {

// Every message number by name; the numbers are fixed (catalogs and the IDE read them).
enum MessageNumber {
// Turns one entry into an enumerator and drops the text: X(1, MsgSyntaxError, "Syntax error.")
// becomes MsgSyntaxError = 1, with its comma. The value is written out instead of counted, so an
// entry moved within the list keeps its number. The compiler rejects a name used twice, but
// accepts two names with the same number, so a new entry's number has to be checked by hand. The
// texts may contain commas, as commas inside a string literal don't separate macro arguments.
#define TW_MESSAGE_NAME(number, name, text) name = number,
  // Expands to the enumerators from MsgNone = 0 to MsgUnused369 = 369; the comma left after the
  // last one is allowed in an enum. The macro is passed by name, without parentheses, and is
  // applied to each entry by the list. The enum is unscoped, so the names are used directly in the
  // namespace and convert to int without a cast. An entry added to the list appears here by
  // itself, with nothing to edit in the enum.
  TW_COMPILER_MESSAGES(TW_MESSAGE_NAME)
#undef TW_MESSAGE_NAME
};

}  // namespace tw::compiler
